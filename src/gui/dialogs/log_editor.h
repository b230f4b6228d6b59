#pragma once
// The log editor: a window of its own showing every record with all its fields in a table,
// where the operator edits, duplicates, deletes and moves records, sets one field on many,
// normalises, appends a Cabrillo file and writes the selected rows out. Its records are the
// open log's own records, or those of an ADIF file it read, which it saves back whole.

#include "core/qso.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTreeView;

namespace ludrano {

class LudranoApp;

// The editor's grid: one row per record (the row holds the record itself), one column per
// field name. No widget per cell, so a log of any size opens at once.
class ModelloEditorLog : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // The rows in log order, and the columns (field ids) fixed by colonne_per().
    void reimposta(const QsoList& righe);
    void imposta_colonne(std::vector<FieldId> colonne);
    // Orders the rows by the text of a column, lower case, ascending, stable.
    void ordina(int col);

    const QsoList& righe() const { return m_righe; }
    const QsoPtr& record(int riga) const { return m_righe[riga]; }
    int riga_di(const Qso* q) const;
    const std::vector<FieldId>& colonne() const { return m_colonne; }
    // The text a cell shows: the value, trimmed.
    QString testo(int riga, int col) const;

    // The columns for a log: the main fields present, in their order, then the others
    // alphabetically; header fields left out.
    static std::vector<FieldId> colonne_per(const QsoList& log);
    // A column's heading: upper case, "_" as a blank; and its width in pixels.
    static QString intestazione(FieldId id);
    static int larghezza(FieldId id);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QsoList m_righe;
    std::vector<FieldId> m_colonne;
};

class LogEditor : public QWidget {
    Q_OBJECT

public:
    // The editor on the open log of `app` (which must not be empty).
    explicit LogEditor(LudranoApp* app);

    // The records being edited: the open log itself, or the records of the file read.
    QsoList& log();
    bool su_file() const { return !m_file.isEmpty(); }
    const QString& file() const { return m_file; }
    bool modificato() const { return m_modificato; }
    QTreeView* tabella() const { return m_tree; }
    ModelloEditorLog* modello() const { return m_model; }
    QLabel* conteggio() const { return m_conteggio; }

    // The window's commands.
    void modifica_cella();
    void cancella_righe();
    void duplica_riga();
    void modifica_colonna();
    void normalizza_adif();
    void sposta_su();
    void sposta_giu();
    void salva_modifiche();
    void esporta_selezionati();
    void esporta_cabrillo();
    void importa_cabrillo_editor();
    void chiudi();
    // Reads an ADIF file (through the shared readers) and edits its records instead of the
    // log's; a file that cannot be read leaves the window as it was.
    void apri_file();
    void apri_file(const QString& path);
    // Writes the file's records back (the one ADIF writer, atomically).
    void salva_file();

    // Rebuilds the table from the records in their order, and the count label, keeping the
    // selected records selected; the title.
    void ricarica_tree();
    void aggiorna_titolo();
    // The heading click: orders the shown rows by one column.
    void ordina(int col);

private:
    // The selected records in the table's order (taken at once, never kept as rows).
    QsoList selezionati() const;
    // The one selected record, or nothing (with the warning when `avvisa`).
    QsoPtr unico_selezionato(bool avvisa);
    // False (after saying so) when a record taken earlier has left the records meanwhile.
    bool ancora_presenti(const QsoList& qsos);
    // The ending of every change: table, flag, title, and the log's own flag and view.
    void fine_modifica(bool struttura);
    // Notes, before records are added, removed or moved, whether the main view is the whole log.
    void prima_di_cambiare();
    // Another window changed the open log: the table shows it as it is now.
    void segui_log();
    void seleziona(const QsoPtr& q);
    QString nome_sorgente() const;
    void imposta_colonne();

    LudranoApp* m_app;
    QString m_file;      // the ADIF file whose records are edited; empty for the open log
    bool m_file_adif = true;
    QsoList m_propri;    // the file's records
    QsoList m_mostrati;  // the records in the order the table was last built from
    bool m_modificato = false;
    bool m_vista_completa = false;
    ModelloEditorLog* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QLabel* m_conteggio = nullptr;
    QPushButton* m_applica = nullptr;
    QPushButton* m_salva = nullptr;
};

} // namespace ludrano
