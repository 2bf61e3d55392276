#pragma once
// Use for every listener a panel hands to its widgets: it reaches the view through a weak reference,
// so a click that arrives after the view is gone does nothing.

#include <QAbstractButton>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace kelto {

// Calls `handler(view, args...)` (a callable or a member function of the view) while the view
// exists; once it is gone, does nothing and returns a default value.
template <class View, class Handler>
auto weak_listener(View& view, Handler handler) {
    return [weak = QPointer<View>(&view), handler = std::move(handler)](auto&&... args) {
        using Result = std::invoke_result_t<const Handler&, View&, decltype(args)...>;
        if (!weak) return Result();
        return std::invoke(handler, *weak, std::forward<decltype(args)>(args)...);
    };
}

// A row's listener: calls `act(view, values[index])` with the value the row was drawn with, which
// `values` (owned by the caller, outliving the listener) holds from the last render; a stale index
// finds nothing.
template <class View, class Values, class Act>
auto row_listener(View& view, const Values& values, Act act) {
    return weak_listener(view, [&values, act = std::move(act)](View& v, int index) {
        if (index >= 0 && std::size_t(index) < values.size()) act(v, values[std::size_t(index)]);
    });
}

// A button's click, connected through `weak_listener`.
template <class View, class Handler>
void on_click(QAbstractButton* button, View& view, Handler handler) {
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [listener = weak_listener(view, std::move(handler))] { listener(); });
}

}  // namespace kelto
