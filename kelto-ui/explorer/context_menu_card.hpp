#pragma once
// The card of the right-click menu: its rows and separators, top to bottom. A click on a row
// hands over that row as the card was built.

#include "kelto-kit/surface.hpp"
#include "kelto-ui/explorer/context_menu_rows.hpp"

#include <functional>
#include <vector>

namespace kelto {

class ContextMenuCard : public Surface {
public:
    ContextMenuCard(std::vector<MenuRow> rows, std::function<void(const MenuItem&)> activated,
                    QWidget* parent = nullptr);

    const std::vector<MenuRow>& rows() const { return rows_; }

private:
    std::vector<MenuRow> rows_;
};

}  // namespace kelto
