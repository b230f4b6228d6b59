#pragma once
// The windows of the QSL-manager directory look-ups: the results of a single look-up, and
// the progress and review windows of the batch look-up of the QSL label window.

#include "net/qsl_manager.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace ludrano {

// The managers the directory lists for one callsign, newest first; each can be applied.
class QslManagerDialog : public QDialog {
    Q_OBJECT
public:
    QslManagerDialog(QWidget* parent, const QString& call, const QList<net::RigaManager>& righe,
                     const QString& nota_fonte, std::function<void(const QString&, QDialog*)> applica,
                     std::function<void()> apri_web);
};

// "Ricerca manager…": bar, counter and a Cancel that only raises the stop request.
class ProgressoManagerDialog : public QDialog {
    Q_OBJECT
public:
    ProgressoManagerDialog(QWidget* parent, int totale, std::function<void()> annulla);
    void avanza(int fatti, const QString& call);

    QLabel* lbl_stato = nullptr;
    QLabel* lbl_contatore = nullptr;
    QProgressBar* barra = nullptr;

private:
    int m_totale;
};

// The review of a batch: one ticked row per callsign with a manager.
class RevisioneManagerDialog : public QDialog {
    Q_OBJECT
public:
    struct Riga {
        QString call;
        net::RigaManager riga;
        int n_qso = 0;
    };
    // applica gets the ticked rows, in table order.
    RevisioneManagerDialog(QWidget* parent, const QList<Riga>& righe, int cercati,
                           std::function<void(const QList<Riga>&)> applica);

    QTableWidget* tabella = nullptr;
    void imposta_spunta(int riga, bool spuntata);
    bool spuntata(int riga) const { return m_spunte.value(riga); }

private:
    QList<Riga> m_righe;
    QList<bool> m_spunte;
};

} // namespace ludrano
