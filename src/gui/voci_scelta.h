#pragma once
// A choice list that follows the log (the bands, modes and satellites it holds) without
// changing under the operator.

#include <QStringList>

class QComboBox;

namespace ludrano {

// Makes `voci` the entries of `c`. The entry chosen stays chosen, kept at the end when `voci`
// lacks it; a list that already holds these entries is left as it is; and while its list is
// open, where the operator is pointing or moving with the keys, nothing moves in it: the new
// entries come in once it has closed.
void segui_voci(QComboBox* c, const QStringList& voci);

} // namespace ludrano
