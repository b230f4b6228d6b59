#pragma once
// The PDF column check boxes, each bound both ways to its shared flag, and the PDF columns
// window that lists them all.

#include <QDialog>

class QCheckBox;

namespace ludrano {

class FlagColonne;

// A check box showing and setting the tag's flag: a tick takes effect at once, and a change
// made elsewhere shows here at once.
QCheckBox* casella_colonna(FlagColonne& flag, const QString& tag, const QString& testo, QWidget* parent);

// Edit > PDF columns: the 13 catalogue columns as check boxes; Close closes it.
class ColonnePdfDialog : public QDialog {
    Q_OBJECT

public:
    ColonnePdfDialog(QWidget* parent, FlagColonne& flag);
};

} // namespace ludrano
