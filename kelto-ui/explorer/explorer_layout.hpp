#pragma once
// The explorer's widgets in the window's frame, built once with their listeners wired to the view.

class QWidget;

namespace kelto {

class ExplorerPanel;
class FsPromptCard;
class KeltoAppView;
class LayerStack;

// The side panel's explorer page.
ExplorerPanel* build_explorer_panel(KeltoAppView& view, QWidget* parent);

// The prompt card, placed in the file-prompt layer; the prompt and menu layers' dismissals
// reach the view.
FsPromptCard* build_explorer_layers(KeltoAppView& view, LayerStack& layers);

}  // namespace kelto
