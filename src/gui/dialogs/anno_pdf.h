#pragma once
// The year dialog of the Generate PDF command, for logs that span several years or hold more
// than 10,000 records: print everything, only one year, or nothing.

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

namespace ludrano {

class AnnoPdfDialog : public QDialog {
    Q_OBJECT

public:
    // totale: the records of the list; anni: (year, records) newest first. With fewer than
    // two years there is no year menu and no single-year button.
    AnnoPdfDialog(QWidget* parent, int totale, const QList<QPair<QString, int>>& anni);

    enum class Scelta { Nessuna, Tutto, Anno };
    Scelta scelta() const { return m_scelta; }
    // The year chosen; empty unless scelta() is Anno.
    QString anno() const { return m_anno; }
    // The list changed while the question is up: its counts follow it, and the year chosen
    // in the menu stays chosen while the list still has it.
    void segui_lista(int totale, const QList<QPair<QString, int>>& anni);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void scegli(Scelta s, const QString& anno);

    Scelta m_scelta = Scelta::Nessuna;
    QString m_anno;
    bool m_grande = false; // built for a very large list: the heading warns of it
    QLabel* m_testa = nullptr;
    QPushButton* m_tutto = nullptr;
    QComboBox* m_anni = nullptr; // with several years only
    QLabel* m_conteggio = nullptr;
};

} // namespace ludrano
