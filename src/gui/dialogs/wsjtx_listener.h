#pragma once
// The WSJT-X Live window: listens for the contacts that WSJT-X logs (UDP, unicast or
// multicast), lists them newest first, and adds them to the log at once (auto-add) or when
// the operator adds the selected rows. Each row holds its own record, so a re-sort of the log
// or of the table never makes a row stand for another contact.

#include "net/wsjtx.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <span>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace ludrano {

class ModelloWsjtx;

// What the window needs of the main window.
struct ContestoWsjtx {
    // Adds these new records to the log, in this order (the main window keeps it sorted,
    // sets the unsaved-changes flag, drops the filter and redraws the grid).
    std::function<void(const QsoList&)> aggiungi_al_log;
};

// Delays of the window; tests shorten them.
struct TempiWsjtx {
    int coda_ms = 400;
};

class WSJTXListener : public QWidget {
    Q_OBJECT

public:
    static constexpr quint32 MAGIC = wsjtx::MAGIC;

    WSJTXListener(QWidget* parent, ContestoWsjtx app_ref, TempiWsjtx tempi = {});
    ~WSJTXListener() override;

    void _toggle();
    void _start();
    void _stop();
    void _chiudi();
    // Shows every queued record, oldest first (each at the top of the table), and adds them
    // to the log when the auto-add box is ticked; one with a bad call or frequency is listed
    // as refused and never added.
    void _processa_coda();
    void _mostra(const QsoPtr& record);
    void _aggiungi_selezionato();
    // Adds copies without the end date and time to the log.
    void _add_al_log(const QsoPtr& record);
    void _add_al_log(std::span<const QsoPtr> records);

    bool _running() const { return m_ricevitore.in_ascolto(); }
    quint16 porta_locale() const { return m_ricevitore.porta_locale(); }
    // The record shown in a table row (top row 0), or none.
    QsoPtr _qso_ricevuti(int riga) const;
    // Why the contact of a table row was not taken into the log, or empty text.
    QString rifiuto(int riga) const;
    int righe() const;

    CodaWsjtx _queue;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void crea_interfaccia();
    void mostra_blocco(std::span<const QsoPtr> records);
    // Puts the records on top of the table without moving the rows the operator aims at
    // (gui/righe_in_cima.h); while the pointer rests on rows that could only move, the new
    // ones wait for it to leave (the log takes them at once all the same).
    void metti_in_cima(std::span<const QsoPtr> records, const QStringList& motivi);
    void stato(const QString& testo, const char* colore);
    void pulsante(bool in_ascolto);

    ContestoWsjtx m_app;
    TempiWsjtx m_tempi;
    RicevitoreWsjtx m_ricevitore;
    QTimer m_coda_timer;
    bool m_mostrata = false;

    QLineEdit* m_indirizzo = nullptr;
    QLineEdit* m_porta = nullptr;
    QPushButton* m_btn = nullptr;
    QLabel* m_stato = nullptr;
    QCheckBox* _auto_add = nullptr;
    QTableView* m_tabella = nullptr;
    ModelloWsjtx* m_modello = nullptr;
    // Records kept back for a resting pointer, oldest first, with why each may not be added.
    QsoList m_in_attesa;
    QStringList m_motivi_in_attesa;
};

} // namespace ludrano
