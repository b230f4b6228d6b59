/*
 * Reads the radio's mode word and the OmniRig configuration on request and adds them as text to a
 * growing report. Each button runs one reading, `leggi` or `leggi_ini`, and both write their
 * results and their errors through `aggiungi`, so earlier readings stay in view for comparison.
 * The window uses the `OmniRigControl` it is given without owning it, so that object must outlive
 * the window.
 */
#include "gui/dialogs/diagnostica_modi.h"

#include "config.h"
#include "gui/stile.h"
#include "gui/tasti_finestra.h"
#include "gui/tema.h"
#include "radio/omnirig.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace ludrano {

// `Qt::Window` makes this a separate window even though it has a parent.
DiagnosticaModiWindow::DiagnosticaModiWindow(QWidget* parent, OmniRigControl* omni)
    : QWidget(parent, Qt::Window), m_omni(omni)
{
    setObjectName(QStringLiteral("diagnostica_modi"));
    // Closing destroys the object, so a plain pointer to it kept elsewhere dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(T("dxc_diag_modi"));
    esc_chiude(this);
    resize(460, 380);
    const bool dark = tema_scuro();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 12, 20, 12);
    auto* istruzioni = new QLabel(T("dxc_diag_istruzioni"), this);
    istruzioni->setWordWrap(true);
    istruzioni->setMaximumWidth(420);
    istruzioni->setAlignment(Qt::AlignLeft);
    istruzioni->setStyleSheet(QStringLiteral("QLabel{font-size:11pt;}"));
    lay->addWidget(istruzioni);
    testo = new QPlainTextEdit(this);
    testo->setObjectName(QStringLiteral("testo"));
    testo->setMinimumSize(420, 210);
    testo->setStyleSheet(QStringLiteral("QPlainTextEdit{font-family:Consolas,monospace;font-size:12pt;}"));
    testo->setTabChangesFocus(true); // the report holds no tabs: Tab goes on to the buttons
    lay->addWidget(testo, 1);
    // The translation key serves as the object name too, and each button is added below the
    // previous one, so the order of the calls is the order on screen.
    const auto bottone = [&](const char* chiave, const char* faccia, const char* hover, int altezza) {
        auto* b = new QPushButton(T(chiave), this);
        b->setObjectName(QString::fromLatin1(chiave));
        b->setFixedHeight(altezza);
        b->setStyleSheet(foglio_pulsante(dark, uguale(faccia), uguale(hover), uguale("white"), 11));
        lay->addWidget(b);
        return b;
    };
    connect(bottone("dxc_diag_leggi", "#2B6CB0", "#3182CE", 34), &QPushButton::clicked, this,
            &DiagnosticaModiWindow::leggi);
    connect(bottone("dxc_diag_ini", "#4A5568", "#2D3748", 30), &QPushButton::clicked, this,
            &DiagnosticaModiWindow::leggi_ini);
    connect(bottone("dxc_chiudi", "#718096", "#4A5568", 30), &QPushButton::clicked, this, &QWidget::close);
    // With its instructions wrapped the form is taller than 380: the window opens as tall as
    // it needs, so that no button lies over the text box.
    resize(width(), std::max(height(), lay->totalHeightForWidth(width())));
}

void DiagnosticaModiWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    in_primo_piano(this);
}

// The cursor goes to the end first because text is inserted where it stands, and the user may have
// clicked or selected elsewhere; a selection left in place would be overwritten. The text brings
// its own line breaks. The last step scrolls down to the new lines.
void DiagnosticaModiWindow::aggiungi(const QString& righe)
{
    testo->moveCursor(QTextCursor::End);
    testo->insertPlainText(righe);
    testo->verticalScrollBar()->setValue(testo->verticalScrollBar()->maximum());
}

void DiagnosticaModiWindow::leggi()
{
    // `_assicura` runs first and `_rig` is tested after it, before being dereferenced below.
    if (!m_omni->_assicura() || !m_omni->_rig) {
        aggiungi(QStringLiteral("OmniRig non connesso. Verifica che sia avviato e collegato alla radio (RIG1 verde).\n"));
        return;
    }
    const platform::Lettura modo = m_omni->_rig->proprieta(QStringLiteral("Mode"));
    bool ok = false;
    // `ok` stays false when there is no value and is set false when the value is not a number, so
    // the one test below covers both cases.
    const qlonglong parola = modo.valore ? modo.valore->toLongLong(&ok) : 0;
    if (!ok) {
        aggiungi(QStringLiteral("Errore: ") + (modo.errore.isEmpty() ? QStringLiteral("Mode non leggibile") : modo.errore)
                 + u'\n');
        return;
    }
    // The mode word is a set of 32 bits, shown as OmniRig gives it.
    const auto bit = static_cast<quint32>(parola);
    // These three may each be missing; a "?" then takes its place and the line is still written.
    const std::optional<Hz> hz = m_omni->get_freq();
    const std::optional<QString> nome = m_omni->get_modo();
    const std::optional<QString> stato = m_omni->stato();
    // Padded to eight digits: 33554432 is shown as 02000000. A negative word is shown by its bits,
    // so -2147483648 gives 80000000. The "0x" is in the text below, out of reach of `toUpper`.
    const QString esadecimale = QStringLiteral("%1").arg(bit, 8, 16, QLatin1Char('0')).toUpper();
    // The first two calls fill %1 and %2, which hold digits and letters only. The mode name,
    // frequency and state go in together, so a percent sign in one of them is not taken for a
    // place to fill.
    aggiungi(QStringLiteral("Mode = 0x%1 (%2)  →  %3   freq=%4   [%5]\n")
                 .arg(esadecimale)
                 .arg(bit)
                 .arg(nome.value_or(QStringLiteral("?")), hz ? QString::number(*hz) : QStringLiteral("?"),
                      stato.value_or(QStringLiteral("?"))));
}

// Asks for the configuration directly, without the connection test that `leggi` makes. With no
// text returned, the reason in `errore` is written instead.
void DiagnosticaModiWindow::leggi_ini()
{
    QString errore;
    const std::optional<QString> ini = m_omni->diagnostica_ini(&errore);
    if (!ini) {
        aggiungi(QStringLiteral("\nErrore .ini: ") + errore + u'\n');
        return;
    }
    aggiungi(QStringLiteral("\n=== Configurazione OmniRig (.ini) ===\n") + *ini + u'\n');
}

} // namespace ludrano
