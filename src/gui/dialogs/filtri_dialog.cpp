/*
 * Lets the operator narrow a list of contacts by date, band, mode and satellite, and leaves the
 * outcome in risultato. The choices offered come from filtro_qso::scelte(), kept in m_scelte as
 * the record of what the controls were last filled from. Both buttons store a list and then
 * accept; Apply passes it through criteri() and filtro_qso::filtra(), the other takes it whole.
 * While the window is open segui_log() swaps the list underneath, using m_scelte to tell a date
 * still at the old bound from one the operator has set.
 */
#include "gui/dialogs/filtri_dialog.h"

#include "config.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"
#include "gui/voci_scelta.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ludrano {

namespace {

QLabel* titoletto(const QString& testo, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    l->setStyleSheet(QStringLiteral("font-weight:bold;"));
    return l;
}

// The "all" entry goes in first, so it is both the initial selection and index 0, the position
// that scelto() reads as no restriction.
QComboBox* scelta(const QString& nome, const QString& tutti, const QStringList& voci, int larghezza,
                  QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(nome);
    c->addItem(tutti);
    c->addItems(voci);
    c->setFixedWidth(larghezza);
    return c;
}

QLineEdit* casella(const QString& nome, const QString& testo, int larghezza, QWidget* parent)
{
    auto* e = new QLineEdit(testo, parent);
    e->setObjectName(nome);
    e->setFixedWidth(larghezza);
    return e;
}

// The list's first entry is the "all" entry, whatever its text in the current language.
QString scelto(const QComboBox* c)
{
    return c->currentIndex() > 0 ? c->currentText() : QString();
}

} // namespace

FiltriDialog::FiltriDialog(QWidget* parent, const QsoList& qsos) : QDialog(parent), qsos_tutti(qsos)
{
    setObjectName(QStringLiteral("filtri"));
    setWindowTitle(T("filtri_titolo"));
    setModal(true);
    setFixedSize(480, 520);
    // Kept as a member and not only as a local, since segui_log() needs the old bounds to compare
    // the date boxes with.
    m_scelte = filtro_qso::scelte(qsos_tutti);
    const filtro_qso::Scelte& s = m_scelte;

    auto* lay = new QVBoxLayout(this);
    auto* testa = new QLabel(T("filtri_header"), this);
    testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16pt;"));
    lay->addWidget(testa);

    auto* form = new QFrame(this);
    form->setFrameShape(QFrame::StyledPanel);
    auto* fl = new QVBoxLayout(form);

    fl->addWidget(titoletto(T("filtri_date"), form));
    auto* date = new QHBoxLayout;
    date->addWidget(new QLabel(T("filtri_da"), form));
    entry_da = casella(QStringLiteral("entry_da"), filtro_qso::data_visualizzata(s.data_min), 130, form);
    date->addWidget(entry_da);
    date->addWidget(new QLabel(T("filtri_a"), form));
    entry_a = casella(QStringLiteral("entry_a"), filtro_qso::data_visualizzata(s.data_max), 130, form);
    date->addWidget(entry_a);
    date->addStretch(1);
    fl->addLayout(date);

    fl->addWidget(titoletto(T("filtri_banda"), form));
    combo_banda = scelta(QStringLiteral("combo_banda"), T("filtri_tutte"), s.bande, 200, form);
    fl->addWidget(combo_banda);

    fl->addWidget(titoletto(T("filtri_modo_op"), form));
    combo_modo = scelta(QStringLiteral("combo_modo"), T("filtri_tutti"), s.modi, 200, form);
    fl->addWidget(combo_modo);

    fl->addWidget(titoletto(QStringLiteral("🛰 Satellite"), form));
    auto* sat = new QHBoxLayout;
    combo_sat = scelta(QStringLiteral("combo_sat"), T("filtri_tutti"), s.satelliti, 180, form);
    sat->addWidget(combo_sat);
    entry_sat = casella(QStringLiteral("entry_sat"), QString(), 100, form);
    entry_sat->setPlaceholderText(T("dv_o_scrivi"));
    sat->addWidget(entry_sat);
    sat->addStretch(1);
    fl->addLayout(sat);
    fl->addStretch(1);
    lay->addWidget(form, 1);

    const bool scuro = tema_scuro();
    auto* pulsanti = new QHBoxLayout;
    auto* applica_b = new QPushButton(T("filtri_applica"), this);
    applica_b->setObjectName(QStringLiteral("applica"));
    applica_b->setStyleSheet(foglio_pulsante(scuro, uguale("#2B6CB0"), uguale("#2C5282"), uguale("white"), 10));
    connect(applica_b, &QPushButton::clicked, this, &FiltriDialog::applica);
    auto* nessuno_b = new QPushButton(T("filtri_nessuno"), this);
    nessuno_b->setObjectName(QStringLiteral("nessuno"));
    nessuno_b->setStyleSheet(foglio_pulsante(scuro, uguale("#718096"), uguale("#4A5568"), uguale("white"), 10));
    connect(nessuno_b, &QPushButton::clicked, this, &FiltriDialog::nessun_filtro);
    pulsanti->addStretch(1);
    pulsanti->addWidget(applica_b);
    pulsanti->addWidget(nessuno_b);
    pulsanti->addStretch(1);
    lay->addLayout(pulsanti);
    solo_principale_predefinito(this, "applica");
}

// Reads the controls afresh at each call and changes nothing. A list left on its "all" entry gives
// an empty string for that criterion.
filtro_qso::Criteri FiltriDialog::criteri() const
{
    filtro_qso::Criteri c;
    c.da = filtro_qso::parse_data(entry_da->text());
    c.a = filtro_qso::parse_data(entry_a->text());
    c.banda = scelto(combo_banda);
    c.modo = scelto(combo_modo);
    const QString digitato = entry_sat->text().trimmed().toUpper();
    // A typed satellite wins over the one chosen in the list: " so-50 " becomes "SO-50" and is
    // used whatever combo_sat shows. Blanks alone count as nothing typed, and the list decides.
    c.satellite = digitato.isEmpty() ? scelto(combo_sat) : digitato;
    return c;
}

void FiltriDialog::applica()
{
    // Set before accept(), so the result is already in place when the opener learns that the
    // window has closed.
    risultato = filtro_qso::filtra(qsos_tutti, criteri());
    accept();
}

void FiltriDialog::nessun_filtro()
{
    // The full list is stored, not an empty optional: the optional stays empty when the window is
    // dismissed without either button, and the opener can tell the two apart.
    risultato = qsos_tutti;
    accept();
}

// The date boxes are compared with the old bounds in m_scelte, so that member is replaced only at
// the end; replaced earlier, an untouched date would no longer match its old bound and would stop
// following the log.
void FiltriDialog::segui_log(const QsoList& log)
{
    qsos_tutti = log;
    const filtro_qso::Scelte s = filtro_qso::scelte(qsos_tutti);
    // A date is the operator's once they are in it (its cursor and selection with it, also while
    // another window is active) or have changed it: only one left as the log's bound follows.
    const auto data = [this](QLineEdit* e, const QString& prima, const QString& ora) {
        // Example: the box shows the log's last date, the 10th, and a contact of the 12th arrives.
        // Untouched and without focus, it moves to the 12th; if the operator had typed another
        // date, it stays. setText() also leaves the box unmodified, so it can follow the next
        // change too.
        if (focusWidget() != e && !e->isModified() && e->text() == filtro_qso::data_visualizzata(prima))
            e->setText(filtro_qso::data_visualizzata(ora));
    };
    data(entry_da, m_scelte.data_min, s.data_min);
    data(entry_a, m_scelte.data_max, s.data_max);
    // The entry chosen stays chosen, also when no contact has it any more.
    const auto lista = [](QComboBox* c, const QStringList& voci) { segui_voci(c, QStringList{c->itemText(0)} + voci); };
    lista(combo_banda, s.bande);
    lista(combo_modo, s.modi);
    lista(combo_sat, s.satelliti);
    m_scelte = s;
}

} // namespace ludrano
