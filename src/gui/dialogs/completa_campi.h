#pragma once
// The missing-fields dialog of the normalisation: the standard fields a log never used, each
// with a tick and a value to write into every contact.

#include "core/normalizzazione.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QCheckBox;
class QLineEdit;

namespace ludrano {

class CompletaCampiDialog : public QDialog {
    Q_OBJECT

public:
    // `n_fase1`: values phase 1 wrote; `n_sat`: satellite bands repaired; `avviso`: the
    // critical-field warning (empty when none).
    CompletaCampiDialog(QWidget* parent, const QList<normalizza::CampoAssente>& assenti, int n_fase1, int n_sat,
                        const QString& avviso);

    // After Apply: (lower-case field, value) of each ticked row with a non-empty value, in
    // list order; nothing when the window closed otherwise.
    const std::optional<QList<QPair<QString, QString>>>& scelti() const { return m_scelti; }

private:
    struct Riga {
        QString campo;
        QCheckBox* spunta;
        QLineEdit* valore;
    };
    QList<Riga> m_righe;
    std::optional<QList<QPair<QString, QString>>> m_scelti;
};

} // namespace ludrano
