#include "gui/tema.h"

#include "gui/stile.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

namespace ludrano {

namespace {

const QColor kFinestraScura(0x2D, 0x37, 0x48);

QPalette tavolozza_scura()
{
    QPalette p;
    const QColor base(0x1A, 0x20, 0x2C), finestra = kFinestraScura, testo(0xE2, 0xE8, 0xF0);
    p.setColor(QPalette::Window, finestra);
    p.setColor(QPalette::WindowText, testo);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, finestra);
    p.setColor(QPalette::Text, testo);
    p.setColor(QPalette::Button, finestra);
    p.setColor(QPalette::ButtonText, testo);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, testo);
    p.setColor(QPalette::Highlight, QColor(0x2B, 0x6C, 0xB0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0xA0, 0xAE, 0xC0));
    // The bevel colours too: left at their light defaults, frames and list panels draw
    // light grey on the dark window.
    p.setColor(QPalette::Light, QColor(0x4A, 0x55, 0x68));
    p.setColor(QPalette::Midlight, QColor(0x3C, 0x46, 0x58));
    p.setColor(QPalette::Mid, QColor(0x23, 0x2B, 0x38));
    p.setColor(QPalette::Dark, QColor(0x1A, 0x20, 0x2C));
    p.setColor(QPalette::Shadow, QColor(0x0F, 0x13, 0x1A));
    const QColor spento(0x8A, 0x96, 0xA8);
    p.setColor(QPalette::Disabled, QPalette::Text, spento);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, spento);
    p.setColor(QPalette::Disabled, QPalette::WindowText, spento);
    return p;
}

// Fusion, without the etched second copy of greyed texts: on a dark menu that copy shows as
// a doubled, embossed entry, and on a light one it only blurs the text.
class StileFusion : public QProxyStyle {
public:
    StileFusion() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        if (hint == SH_EtchDisabledText)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

// The palette with its greyed texts readable at 3:1 on what each is drawn on; a greyed colour
// that already reads is kept. The platform's own palette greys texts far fainter than that.
QPalette con_spenti_leggibili(QPalette p)
{
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> coppie[] = {
        {QPalette::Text, QPalette::Base}, {QPalette::ButtonText, QPalette::Button}, {QPalette::WindowText, QPalette::Window}};
    for (const auto& [testo, fondo] : coppie) {
        const QColor dietro = p.color(QPalette::Disabled, fondo);
        if (contrasto(p.color(QPalette::Disabled, testo), dietro) < kMiraSpento)
            p.setColor(QPalette::Disabled, testo, spento_su(p.color(QPalette::Active, testo), dietro));
    }
    return p;
}

// Fusion's light palette with greyed texts that can still be read (3:1 on white).
QPalette tavolozza_chiara()
{
    QPalette p = QApplication::style()->standardPalette();
    const QColor spento(0x80, 0x80, 0x80);
    for (const auto ruolo : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        p.setColor(QPalette::Disabled, ruolo, spento);
    return p;
}

QString& ultimo_tema()
{
    static QString nome = QStringLiteral("System");
    return nome;
}

} // namespace

QString tema_applicato()
{
    return ultimo_tema();
}

void applica_tema(const QString& tema)
{
    if (!qApp)
        return;
    ultimo_tema() = tema == u"Dark" || tema == u"Light" ? tema : QStringLiteral("System");
    // The interface is drawn in Segoe UI where it exists; elsewhere a metric-close face.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitutions(QStringLiteral("Segoe UI Semibold"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont f = QApplication::font();
    f.setFamily(QStringLiteral("Segoe UI"));
    QApplication::setFont(f);
    QApplication::setStyle(new StileFusion);
    if (tema == u"Dark") {
        QApplication::setPalette(con_spenti_leggibili(tavolozza_scura()));
    } else if (tema == u"Light") {
        QApplication::setPalette(con_spenti_leggibili(tavolozza_chiara()));
    } else {
        QApplication::setPalette(QPalette()); // back to the platform's own, then its greyed texts mended
        QApplication::setPalette(con_spenti_leggibili(QApplication::palette()));
    }
}

QColor colore_finestra(bool dark)
{
    static const QColor chiara = [] {
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        const QColor c = fusion ? fusion->standardPalette().color(QPalette::Window) : QColor(0xEF, 0xEF, 0xEF);
        delete fusion;
        return c;
    }();
    return dark ? kFinestraScura : chiara;
}

bool tema_scuro()
{
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace ludrano
