#pragma once
// The merge window: the operator picks two or more log files (ADIF or Cabrillo) and the
// duplicate options; a run merges them and either hands the list to the main window or
// saves it as a new ADIF file. The rules themselves live in core/unione.

#include "core/qso.h"
#include "core/unione.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace ludrano {

class UnisciDialog : public QDialog {
    Q_OBJECT

public:
    // Modal; show it with exec(). The caller adopts risultato_qsos once it has closed.
    explicit UnisciDialog(QWidget* parent = nullptr);

    // The chosen paths, each at most once, in the order they were added.
    QStringList files;
    // The merged list of the last completed run, and its base name.
    std::optional<QsoList> risultato_qsos;
    QString risultato_nome;

    QCheckBox* var_dedup_esatto = nullptr;
    QCheckBox* var_dedup_60s = nullptr;
    QLineEdit* entry_tol_sec = nullptr;
    QCheckBox* var_sort = nullptr;
    QLineEdit* entry_nome = nullptr;

    void aggiungi_file();
    void aggiungi_cbr();
    void rimuovi_ultimo();
    // One merge run: false for "merge and load" (closes the window), true for "merge and save".
    void unisci(bool salva);

    // The callsign chooser: a modal window over the files' callsigns; nothing when no file
    // has a real one.
    std::optional<QString> _chiedi_callsign(const QList<unione::CallsignFile>& calls_per_file);
    void _log(const QString& testo);

private:
    void aggiungi_da_dialogo(const QString& titolo, const QString& filtri);
    void ridisegna_lista();
    // Writes the merged file where the operator says; false when the write failed.
    bool salva(const QsoList& qsos, const QString& base);

    QListWidget* m_lista = nullptr;
    QLabel* m_conteggio = nullptr;
    QPlainTextEdit* m_riepilogo = nullptr;
};

} // namespace ludrano
