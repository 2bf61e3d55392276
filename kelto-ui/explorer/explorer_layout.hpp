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

// The prompt and menu layers' dismissals reach the view.
void build_explorer_layers(KeltoAppView& view, LayerStack& layers);

// The prompt card, built into the file-prompt layer the first time it is asked for (before its
// input is focused: moving a focused input into the card would take its focus away), then kept.
FsPromptCard& fs_prompt_card(KeltoAppView& view, LayerStack& layers);

}  // namespace kelto
