#include "gui/stile.h"

#include "config.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace ludrano {

void Stili::registra(QWidget* w, Foglio foglio, bool dark)
{
    w->setStyleSheet(foglio(dark));
    m_fogli.emplace_back(w, std::move(foglio));
}

void Stili::applica(bool dark)
{
    for (auto& [w, foglio] : m_fogli)
        if (w)
            w->setStyleSheet(foglio(dark));
}

QString foglio_pulsante(bool dark, Coppia faccia, Coppia hover, Coppia testo, int pt, int raggio, bool grassetto)
{
    return QStringLiteral("QPushButton{background:%1;color:%2;font-size:%3pt;border:none;border-radius:%4px;"
                          "padding:0 6px;%5}"
                          "QPushButton:hover{background:%6;}"
                          "QPushButton:disabled{color:#A0AEC0;}")
        .arg(faccia.per(dark), testo.per(dark))
        .arg(pt)
        .arg(raggio)
        .arg(grassetto ? QStringLiteral("font-weight:bold;") : QString(), hover.per(dark));
}

QString foglio_etichetta(bool dark, Coppia testo, int pt, bool grassetto, const Coppia* sfondo)
{
    return QStringLiteral("QLabel{color:%1;font-size:%2pt;%3background:%4;}")
        .arg(testo.per(dark))
        .arg(pt)
        .arg(grassetto ? QStringLiteral("font-weight:bold;") : QString(),
             sfondo ? sfondo->per(dark) : QStringLiteral("transparent"));
}

QLabel* etichetta_testo(const QString& testo, int pt, const char* colore, bool grassetto)
{
    auto* l = new QLabel(testo);
    l->setTextFormat(Qt::PlainText);
    QString foglio = QStringLiteral("font-size: %1pt;").arg(pt);
    if (colore)
        foglio += QStringLiteral(" color: %1;").arg(QLatin1String(colore));
    if (grassetto)
        foglio += QStringLiteral(" font-weight: bold;");
    l->setStyleSheet(foglio);
    return l;
}

QHBoxLayout* riga_applica_annulla(QDialog* d, QPushButton** applica)
{
    auto* bottoni = new QHBoxLayout;
    auto* a = new QPushButton(QStringLiteral("✔ Applica"), d);
    a->setObjectName(QStringLiteral("applica"));
    a->setFixedHeight(34);
    a->setStyleSheet(foglio_pulsante(false, uguale("#276749"), uguale("#2F855A"), uguale("white"), 11));
    auto* annulla = new QPushButton(T("cm_annulla"), d);
    annulla->setObjectName(QStringLiteral("annulla"));
    annulla->setFixedSize(90, 34);
    annulla->setStyleSheet(foglio_pulsante(false, uguale("#718096"), uguale("#4A5568"), uguale("white"), 11));
    bottoni->addWidget(a, 1);
    bottoni->addWidget(annulla);
    QObject::connect(annulla, &QPushButton::clicked, d, &QDialog::reject);
    *applica = a;
    return bottoni;
}

void in_primo_piano(QWidget* w)
{
    const auto porta = [w] {
        w->raise();
        w->activateWindow();
    };
    porta();
    QTimer::singleShot(200, w, porta);
}

void imposta_tabella_scura(QTableView* t, int altezza_riga)
{
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setShowGrid(false);
    t->setWordWrap(false);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->verticalHeader()->hide();
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setDefaultSectionSize(altezza_riga);
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setStyleSheet(QStringLiteral(
        "QTableView{background:#101825;color:#E2E8F0;font-family:Consolas,monospace;font-size:10pt;border:none;"
        "selection-background-color:#2B6CB0;selection-color:#FFFFFF;}"
        "QHeaderView::section{background:#1A365D;color:white;font-family:Arial;font-size:10pt;font-weight:bold;"
        "border:none;padding:3px;}"));
}

} // namespace ludrano
