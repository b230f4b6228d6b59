#include "gui/dialogs/dottore_sat.h"

#include "config.h"
#include "core/adif.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/widgets/cartella_output.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ludrano {

namespace {

QString data_mostrata(const QString& d)
{
    return d.size() == 8 ? d.mid(6, 2) + u'/' + d.mid(4, 2) + u'/' + d.left(4) : d;
}

QLabel* etichetta(const QString& testo, QWidget* parent, const QString& stile)
{
    auto* l = new QLabel(testo, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(stile);
    return l;
}

QPushButton* pulsante(const QString& testo, QWidget* parent, const char* nome, const char* colore, const char* hover,
                      bool grassetto)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setFixedHeight(36);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 0 14px;"
                                    " font-size: 12pt; %3 } QPushButton:hover { background: %2; }")
                         .arg(QLatin1String(colore), QLatin1String(hover),
                              grassetto ? QStringLiteral("font-weight: bold;") : QString()));
    return b;
}

} // namespace

bool DottoreSatDialog::Voce::irrisolto() const
{
    for (const ProblemaSat& p : problemi)
        if (!p.valore_proposto)
            return true;
    return false;
}

QList<DottoreSatDialog::Voce> DottoreSatDialog::analizza(const QsoList& log, int* satellitari)
{
    QList<Voce> out;
    int n = 0;
    for (int i = 0; i < log.size(); ++i) {
        if (!e_qso_satellite(*log[i]))
            continue;
        ++n;
        QList<ProblemaSat> p = _analizza_qso_sat(*log[i]);
        if (!p.isEmpty())
            out.append({log[i], i, std::move(p), {}, {}});
    }
    if (satellitari)
        *satellitari = n;
    return out;
}

DottoreSatDialog::DottoreSatDialog(LudranoApp* app, QList<Voce> voci, int satellitari)
    : QDialog(app), m_app(app), m_voci(std::move(voci))
{
    setObjectName(QStringLiteral("DottoreSatDialog"));
    setWindowTitle(QStringLiteral("🛰️ Dazerod UDO — Compatibilità LoTW"));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(780, 560);
    const bool scuro = tema_scuro();

    auto* l = new QVBoxLayout(this);
    l->addWidget(etichetta(QStringLiteral("🛰️ Dazerod UDO — Verifica compatibilità LoTW"), this,
                           QStringLiteral("font-weight: bold; font-size: 15pt;")));
    if (m_voci.isEmpty()) {
        auto* ok = etichetta(QStringLiteral("Analizzati %1 QSO satellite — nessun problema rilevato. ✅").arg(satellitari),
                             this, QStringLiteral("color: %1; font-size: 12pt;").arg(leggibile(QStringLiteral("#48BB78"), tema_scuro())));
        ok->setObjectName(QStringLiteral("lbl_esito"));
        l->addWidget(ok);
        l->addStretch(1);
        auto* chiudi = new QPushButton(T("cm_chiudi"), this);
        chiudi->setObjectName(QStringLiteral("btn_chiudi"));
        chiudi->setFixedSize(100, 34);
        connect(chiudi, &QPushButton::clicked, this, &QDialog::close);
        l->addWidget(chiudi, 0, Qt::AlignCenter);
        return;
    }

    auto* sommario = etichetta(
        QStringLiteral("Trovati %1 QSO con possibili problemi su %2 QSO satellite totali.\n"
                       "Le correzioni con il segno ✓ sono sicure e pre-selezionate; quelle con ⚠ richiedono la tua "
                       "verifica prima di applicarle.")
            .arg(m_voci.size())
            .arg(satellitari),
        this, QStringLiteral("font-size: 11pt; color: %1;").arg(scuro ? "#94A3B8" : "#4A5568"));
    sommario->setObjectName(QStringLiteral("lbl_esito"));
    sommario->setWordWrap(true);
    l->addWidget(sommario);

    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    auto* contenuto = new QWidget(area);
    auto* cl = new QVBoxLayout(contenuto);
    bool irrisolti = false;
    for (Voce& v : m_voci) {
        cl->addWidget(scheda(v, contenuto, scuro));
        irrisolti = irrisolti || v.irrisolto();
    }
    cl->addStretch(1);
    area->setWidget(contenuto);
    l->addWidget(area, 1);

    auto* bottoni = new QHBoxLayout;
    QPushButton* applica_b = pulsante(QStringLiteral("✔ Applica correzioni selezionate"), this, "btn_applica",
                                      "#276749", "#2F855A", true);
    connect(applica_b, &QPushButton::clicked, this, &DottoreSatDialog::applica);
    bottoni->addWidget(applica_b);
    if (irrisolti) {
        QPushButton* esporta = pulsante(T("sat_btn_esporta"), this, "btn_esporta", "#C05621", "#9C4221", false);
        connect(esporta, &QPushButton::clicked, this, &DottoreSatDialog::esporta_non_risolti);
        bottoni->addWidget(esporta);
    }
    bottoni->addStretch(1);
    QPushButton* annulla = pulsante(T("cm_annulla"), this, "btn_annulla", "#4A5568", "#2D3748", false);
    annulla->setFixedWidth(100);
    connect(annulla, &QPushButton::clicked, this, &QDialog::close);
    bottoni->addWidget(annulla);
    l->addLayout(bottoni);
}

QWidget* DottoreSatDialog::scheda(Voce& v, QWidget* parent, bool scuro)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("scheda"));
    card->setStyleSheet(QStringLiteral("QFrame#scheda { background: %1; border: 1px solid %2; }")
                            .arg(scuro ? "#161616" : "#EBF4FF", scuro ? "#2D3748" : "#CBD5E0"));
    auto* l = new QVBoxLayout(card);
    const QString s = v.qso->get(u"sat_name").trimmed();
    l->addWidget(etichetta(QStringLiteral("QSO #%1 — %2  %3  —  SAT: %4")
                               .arg(v.posizione + 1)
                               .arg(v.qso->get(u"call").toUpper(), data_mostrata(v.qso->get(u"qso_date")),
                                    s.isEmpty() ? QStringLiteral("—") : s),
                           card, QStringLiteral("font-weight: bold; font-size: 12pt;")));
    const QString colore_testo = scuro ? QStringLiteral("#CBD5E0") : QStringLiteral("#2D3748");
    for (const ProblemaSat& p : v.problemi) {
        auto* riga = new QHBoxLayout;
        const bool manuale = !p.valore_proposto;
        QCheckBox* casella = nullptr;
        QLineEdit* campo = nullptr;
        if (!manuale) {
            casella = new QCheckBox(card);
            casella->setFixedSize(18, 18);
            casella->setChecked(p.sicuro);
            riga->addWidget(casella, 0, Qt::AlignTop);
        }
        const bool ok = !manuale && p.sicuro;
        QLabel* segno = etichetta(ok ? QStringLiteral("✓") : QStringLiteral("⚠"), card,
                                  QStringLiteral("color: %1; font-weight: bold; font-size: 12pt;")
                                      .arg(ok ? "#48BB78" : "#F6AD55"));
        segno->setFixedWidth(22);
        riga->addWidget(segno, 0, Qt::AlignTop);
        if (!manuale) {
            auto* t = etichetta(p.testo + QStringLiteral("  →  ") + p.campo.toUpper() + QStringLiteral(": '") +
                                    p.valore_attuale + QStringLiteral("' ⟹ '") + *p.valore_proposto + u'\'',
                                card, QStringLiteral("font-size: 11pt; color: %1;").arg(colore_testo));
            // A fixed wrap width gives the label the height its lines need.
            t->setWordWrap(true);
            t->setFixedWidth(620);
            t->ensurePolished();
            t->setMinimumHeight(t->heightForWidth(620));
            riga->addWidget(t, 1);
            l->addLayout(riga);
        } else {
            auto* colonna = new QVBoxLayout;
            auto* t = etichetta(p.testo, card, QStringLiteral("font-size: 11pt; color: %1;").arg(colore_testo));
            t->setWordWrap(true);
            t->setFixedWidth(460);
            t->ensurePolished();
            t->setMinimumHeight(t->heightForWidth(460));
            colonna->addWidget(t);
            auto* sotto = new QHBoxLayout;
            sotto->setContentsMargins(20, 0, 0, 0);
            auto* nome = etichetta(p.campo.toUpper() + u':', card, QStringLiteral("font-weight: bold; font-size: 10pt;"));
            nome->setFixedWidth(70);
            sotto->addWidget(nome);
            campo = new QLineEdit(card);
            campo->setFixedWidth(200);
            campo->setPlaceholderText(T("sat_placeholder_valore"));
            sotto->addWidget(campo);
            sotto->addStretch(1);
            colonna->addLayout(sotto);
            riga->addLayout(colonna, 1);
            l->addLayout(riga);
        }
        v.caselle.append(casella);
        v.campi.append(campo);
    }
    return card;
}

void DottoreSatDialog::applica()
{
    int automatiche = 0, manuali = 0, spariti = 0;
    for (Voce& v : m_voci) {
        // The record is written only while it is still in the log.
        if (!m_app->qsos_caricati.contains(v.qso)) {
            ++spariti;
            continue;
        }
        for (int i = 0; i < v.problemi.size(); ++i) {
            const ProblemaSat& p = v.problemi[i];
            if (v.caselle[i] && v.caselle[i]->isChecked()) {
                v.qso->set(p.campo, *p.valore_proposto);
                ++automatiche;
            } else if (v.campi[i] && !v.campi[i]->text().trimmed().isEmpty()) {
                v.qso->set(p.campo, v.campi[i]->text());
                ++manuali;
            }
        }
    }
    if (automatiche + manuali > 0) {
        m_app->_log_modificato = true;
        m_app->_aggiorna_tree();
        QString testo = T("sat_msg_applicate", {{"n", automatiche}});
        if (manuali)
            testo += T("sat_msg_manuali", {{"n", manuali}});
        prompts().info(this, QStringLiteral("Dazerod UDO"), testo + T("sat_msg_salva"));
    }
    if (spariti)
        prompts().warning(this, QStringLiteral("Attenzione"),
                          QStringLiteral("%1 QSO non sono più nel log: le loro correzioni non sono state scritte.")
                              .arg(spariti));
    close();
}

void DottoreSatDialog::esporta_non_risolti()
{
    QsoList lista;
    for (const Voce& v : m_voci)
        if (v.irrisolto())
            lista.append(v.qso);
    const QString nome = QStringLiteral("dottore_sat_da_correggere.adif");
    const auto cartella = chiedi_cartella_output(this, nome, m_app->filepath);
    if (!cartella)
        return;
    QString path = *cartella;
    if (path.isEmpty()) {
        path = prompts().save_file(this, T("sat_btn_esporta"), nome, QStringLiteral(".adif"),
                                   QStringLiteral("ADIF files (*.adif);;All files (*.*)"));
        if (path.isEmpty())
            return;
    }
    try {
        adif::scrivi_adif(path, lista);
    } catch (const std::exception& e) {
        prompts().error(this, T("errore"), T("sat_export_errore", {{"err", QString::fromUtf8(e.what())}}));
        return;
    }
    prompts().info(this, QStringLiteral("Dazerod UDO"), T("sat_export_fatto", {{"n", lista.size()}, {"path", path}}));
}

} // namespace ludrano
