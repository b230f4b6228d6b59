/*
 * Asks whether the PDF should cover the whole log or a single year. The constructor builds the
 * window from the total and a list of years with their counts, adding the year row only for two or
 * more years. A print button stores its choice through scegli and accepts the dialog, while cancel
 * rejects it without storing anything. If the log changes while the window is open, segui_lista
 * brings texts and year menu up to date without rebuilding the layout.
 */
#include "gui/dialogs/anno_pdf.h"

#include "config.h"
#include "core/generazione_pdf.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace ludrano {

namespace {

// Above this many records the operator is warned that the build takes long.
constexpr int kLogMoltoGrande = 10000;

QString testo_conteggio(int n)
{
    return QStringLiteral("(%1 QSO)").arg(n);
}

QString testo_tutto(int totale)
{
    return QStringLiteral("📄 Stampa tutto (") + con_migliaia(totale) + QStringLiteral(" QSO)");
}

// A large log is announced by its size, any other by its number of years, so `anni` is ignored
// when `grande` is true.
QString testo_testa(bool grande, int totale, qsizetype anni)
{
    return grande ? QStringLiteral("⚠  ") + con_migliaia(totale) + QStringLiteral(" QSO — log molto grande")
                  : QStringLiteral("📅  Log con QSO di %1 anni diversi").arg(anni);
}

QPushButton* pulsante(const QString& testo, const char* nome, const char* faccia, const char* hover, QWidget* parent)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setMinimumHeight(32);
    b->setStyleSheet(foglio_pulsante(tema_scuro(), uguale(faccia), uguale(hover), uguale("white"), 10));
    return b;
}

} // namespace

AnnoPdfDialog::AnnoPdfDialog(QWidget* parent, int totale, const QList<QPair<QString, int>>& anni) : QDialog(parent)
{
    // Decides both the window height and whether the year row exists; m_anni and m_conteggio are
    // assigned only in that case.
    const bool piu_anni = anni.size() > 1;
    setObjectName(QStringLiteral("anno_pdf_dialog"));
    setWindowTitle(QStringLiteral("Opzioni PDF"));
    setModal(true);
    setFixedSize(460, piu_anni ? 300 : 220);
    auto* lay = new QVBoxLayout(this);

    // Strictly above the limit: 10000 records are not large, 10001 are. The answer is kept because
    // the warning line and heading style are made only here, and segui_lista has to word the
    // heading to match them.
    m_grande = totale > kLogMoltoGrande;
    auto* testa = m_testa = new QLabel(testo_testa(m_grande, totale, anni.size()), this);
    testa->setObjectName(QStringLiteral("intestazione"));
    lay->addWidget(testa);
    if (m_grande) {
        testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:11pt;color:#F6AD55;"));
        auto* minuti = new QLabel(T("dv_gen_minuti"), this);
        minuti->setObjectName(QStringLiteral("avviso_minuti"));
        minuti->setStyleSheet(QStringLiteral("color:%1;font-size:9pt;").arg(colore_secondario()));
        lay->addWidget(minuti);
    } else {
        testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:11pt;"));
    }
    lay->addSpacing(6);

    auto* tutto = m_tutto = pulsante(testo_tutto(totale), "tutto", "#1A365D", "#2C5282", this);
    connect(tutto, &QPushButton::clicked, this, [this] { scegli(Scelta::Tutto, QString()); });
    lay->addWidget(tutto);

    if (piu_anni) {
        auto* riga = new QHBoxLayout;
        auto* menu = m_anni = new QComboBox(this);
        menu->setObjectName(QStringLiteral("anni"));
        // Each count travels as its item's data, so the label can be updated from the current item
        // without the original list.
        for (const auto& [anno, n] : anni)
            menu->addItem(anno, n);
        // first() is valid because this branch has at least two years, and it matches the item a
        // newly filled box starts on.
        auto* conteggio = m_conteggio = new QLabel(testo_conteggio(anni.first().second), this);
        conteggio->setObjectName(QStringLiteral("conteggio"));
        conteggio->setStyleSheet(QStringLiteral("color:%1;").arg(colore_secondario()));
        connect(menu, &QComboBox::currentIndexChanged, conteggio,
                [menu, conteggio] { conteggio->setText(testo_conteggio(menu->currentData().toInt())); });
        riga->addWidget(menu);
        riga->addWidget(conteggio);
        riga->addStretch(1);
        lay->addLayout(riga);

        auto* solo = pulsante(QStringLiteral("📅 Solo l'anno selezionato"), "solo_anno", "#2B6CB0", "#2C5282", this);
        // The year is read at the click, so it follows both the operator's pick and a menu
        // refilled by segui_lista.
        connect(solo, &QPushButton::clicked, this, [this, menu] { scegli(Scelta::Anno, menu->currentText()); });
        lay->addWidget(solo);
    }

    lay->addStretch(1);
    auto* annulla = pulsante(T("cm_annulla"), "annulla", "#718096", "#4A5568", this);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    lay->addWidget(annulla);
    solo_principale_predefinito(this);
}

void AnnoPdfDialog::segui_lista(int totale, const QList<QPair<QString, int>>& anni)
{
    m_testa->setText(testo_testa(m_grande, totale, anni.size()));
    m_tutto->setText(testo_tutto(totale));
    // Without a menu, or with no years to offer, only the heading and the total change; an
    // existing menu keeps its old entries.
    if (!m_anni || anni.isEmpty())
        return;
    const QString scelto = m_anni->currentText();
    {
        // Clearing and refilling would emit currentIndexChanged for passing states, including an
        // empty box whose count reads as 0. The label is therefore set once, after the block.
        const QSignalBlocker fermo(m_anni);
        m_anni->clear();
        for (const auto& [anno, n] : anni)
            m_anni->addItem(anno, n);
        // Keeps the operator's year if it is still listed. findText gives -1 for a year that is
        // gone, and max turns that into 0, the first entry.
        m_anni->setCurrentIndex(std::max(0, m_anni->findText(scelto)));
    }
    m_conteggio->setText(testo_conteggio(m_anni->currentData().toInt()));
}

void AnnoPdfDialog::scegli(Scelta s, const QString& anno)
{
    // Stored before accept(), which ends the dialog and lets whoever waits on it read the result.
    m_scelta = s;
    m_anno = anno;
    accept();
}

void AnnoPdfDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    raise();
    activateWindow();
}

} // namespace ludrano
