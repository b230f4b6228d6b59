#pragma once
// The review of eQSL records that match no contact: SWL reports, pre-marked, go to the SWL
// side log swl_log.adi; the other records can be saved to a file of their own; the side log
// can be uploaded to eQSL on a worker thread, behind a progress window whose Cancel ends the
// request (closing this window ends it too). Nothing in the open log changes.

#include "core/qso.h"

#include <QDialog>
#include <QPointer>
#include <QSet>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace ludrano {

class LudranoApp;

class EqslUnconfirmedDialog : public QDialog {
    Q_OBJECT

public:
    enum Colonna { ColSwl = 0, ColCall, ColData, ColUtc, ColBanda, ColModo, ColTipo, NumColonne };

    EqslUnconfirmedDialog(LudranoApp* parent, const QsoList& qsos_unconf, const QString& eq_user,
                          const QString& eq_pass);

    QsoList _swl_selezionati() const;
    QsoList _altri_selezionati() const;
    void _salva_swl();
    void _salva_non_swl();
    void _upload_swl_log_eqsl();
    // Flips the SWL mark of a row.
    void segna(int riga);
    static bool _is_swl_call(const QString& callsign);

    QTableWidget* tabella = nullptr;
    QLineEdit* entry_path = nullptr;
    QLabel* lbl_conteggi = nullptr;
    QPointer<QDialog> progresso_upload;
    // The side log's default path: beside the open log, else in the home folder.
    QString path_default() const;

    void done(int r) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void aggiorna_riga(int riga);
    void aggiorna_conteggi();
    QString path_scelto() const;

    LudranoApp* app_ref;
    QsoList m_righe;
    QList<bool> m_swl;
    QSet<QString> m_indice_log;
    QString m_user, m_pass;
    bool m_tema_ripristinato = false;
};

} // namespace ludrano
