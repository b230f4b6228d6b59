#pragma once
// The year dialog of the Generate PDF command, for logs that span several years or hold more
// than 10,000 records: print everything, only one year, or nothing.

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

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

protected:
    void showEvent(QShowEvent* e) override;

private:
    void scegli(Scelta s, const QString& anno);

    Scelta m_scelta = Scelta::Nessuna;
    QString m_anno;
};

} // namespace ludrano
