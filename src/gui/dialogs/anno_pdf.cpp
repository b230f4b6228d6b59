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
#include <QVBoxLayout>

namespace ludrano {

namespace {

// Above this many records the operator is warned that the build takes long.
constexpr int kLogMoltoGrande = 10000;

QString testo_conteggio(int n)
{
    return QStringLiteral("(%1 QSO)").arg(n);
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
    const bool piu_anni = anni.size() > 1;
    setObjectName(QStringLiteral("anno_pdf_dialog"));
    setWindowTitle(QStringLiteral("Opzioni PDF"));
    setModal(true);
    setFixedSize(460, piu_anni ? 300 : 220);
    auto* lay = new QVBoxLayout(this);

    auto* testa = new QLabel(this);
    testa->setObjectName(QStringLiteral("intestazione"));
    lay->addWidget(testa);
    if (totale > kLogMoltoGrande) {
        testa->setText(QStringLiteral("⚠  ") + con_migliaia(totale) + QStringLiteral(" QSO — log molto grande"));
        testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:11pt;color:#F6AD55;"));
        auto* minuti = new QLabel(T("dv_gen_minuti"), this);
        minuti->setObjectName(QStringLiteral("avviso_minuti"));
        minuti->setStyleSheet(QStringLiteral("color:%1;font-size:9pt;").arg(colore_secondario()));
        lay->addWidget(minuti);
    } else {
        testa->setText(QStringLiteral("📅  Log con QSO di %1 anni diversi").arg(anni.size()));
        testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:11pt;"));
    }
    lay->addSpacing(6);

    auto* tutto = pulsante(QStringLiteral("📄 Stampa tutto (") + con_migliaia(totale) + QStringLiteral(" QSO)"),
                           "tutto", "#1A365D", "#2C5282", this);
    connect(tutto, &QPushButton::clicked, this, [this] { scegli(Scelta::Tutto, QString()); });
    lay->addWidget(tutto);

    if (piu_anni) {
        auto* riga = new QHBoxLayout;
        auto* menu = new QComboBox(this);
        menu->setObjectName(QStringLiteral("anni"));
        for (const auto& [anno, n] : anni)
            menu->addItem(anno, n);
        auto* conteggio = new QLabel(testo_conteggio(anni.first().second), this);
        conteggio->setObjectName(QStringLiteral("conteggio"));
        conteggio->setStyleSheet(QStringLiteral("color:%1;").arg(colore_secondario()));
        connect(menu, &QComboBox::currentIndexChanged, conteggio,
                [menu, conteggio] { conteggio->setText(testo_conteggio(menu->currentData().toInt())); });
        riga->addWidget(menu);
        riga->addWidget(conteggio);
        riga->addStretch(1);
        lay->addLayout(riga);

        auto* solo = pulsante(QStringLiteral("📅 Solo l'anno selezionato"), "solo_anno", "#2B6CB0", "#2C5282", this);
        connect(solo, &QPushButton::clicked, this, [this, menu] { scegli(Scelta::Anno, menu->currentText()); });
        lay->addWidget(solo);
    }

    lay->addStretch(1);
    auto* annulla = pulsante(T("cm_annulla"), "annulla", "#718096", "#4A5568", this);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    lay->addWidget(annulla);
    solo_principale_predefinito(this);
}

void AnnoPdfDialog::scegli(Scelta s, const QString& anno)
{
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
