#pragma once
// The keys every window answers the same way: Enter presses only a window's own primary
// button (never a side button that happens to come first), and Escape closes a tool window
// as it closes a dialog.

#include <functional>

class QDialog;
class QWidget;

namespace ludrano {

// Makes the push button of `d` named `principale` the one Enter presses wherever the focus is
// not on another button (which then answers it itself). With none, no button takes the role
// (Qt would give it to the first one in the focus order, or for good to the first one the
// focus passes, such as a calendar or an arrow button): Enter does only what the entry it is
// pressed in does. Done at every showing, so buttons made after this call are covered too.
void solo_principale_predefinito(QDialog* d, const char* principale = nullptr);

// Escape closes `finestra` through `chiudi` (its own closing road; none: close()).
void esc_chiude(QWidget* finestra, std::function<void()> chiudi = {});

} // namespace ludrano
