#pragma once
// The preferences window of the active station profile: what reopens at start, the
// key-field check, the default mark, the remembered appearance, the row colouring, the
// language and the appearance. It only shows and collects the values; Save is handled by
// the main window.

#include "core/avvio_profilo.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;

namespace ludrano {

class PreferenzeDialog : public QDialog {
    Q_OBJECT

public:
    struct Valori {
        Preferenze profilo;
        bool controllo_post_apertura = false; // program-wide, in the open-options file
    };
    // `ultimo_log`: the profile's last log path (empty: none yet).
    PreferenzeDialog(QWidget* parent, const QString& profilo, const Valori& iniziali, const QString& ultimo_log);

    Valori valori() const;

signals:
    void salva_richiesto();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QCheckBox *m_apri_ultimo, *m_controlla, *m_predefinito, *m_ricorda_tema, *m_colora_righe;
    QButtonGroup *m_lingua, *m_tema;
};

} // namespace ludrano
