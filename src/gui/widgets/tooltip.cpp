#include "gui/widgets/tooltip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

namespace ludrano {

namespace {
constexpr int LARGHEZZA_RIGHE = 260;
}

Tooltip::Tooltip(QWidget* widget, const QString& testo)
    : QObject(widget)
    , m_widget(widget)
    , m_testo(testo)
{
    widget->installEventFilter(this);
}

Tooltip::~Tooltip()
{
    nascondi();
}

bool Tooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget) {
        if (event->type() == QEvent::Enter)
            mostra();
        else if (event->type() == QEvent::Leave)
            nascondi();
    }
    return QObject::eventFilter(watched, event);
}

void Tooltip::mostra()
{
    if (m_finestra)
        return;
    // A window of its own, with no parent so that the widget's style sheet does not reach
    // it (this object deletes it); it takes no input, so that a tall one lying over the
    // widget cannot steal the pointer and make itself vanish.
    auto* l = new QLabel(m_testo, nullptr,
                         Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                             | Qt::WindowTransparentForInput);
    l->setObjectName(QStringLiteral("tooltip"));
    l->setAttribute(Qt::WA_ShowWithoutActivating);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setFont(QFont(QStringLiteral("Arial"), 9));
    l->setStyleSheet(QStringLiteral(
        "QLabel{background:#1A365D;color:white;border:1px solid black;padding:3px 6px;}"));
    // Lines wrap at 260 px of text; the padding and the border come on top. QLabel's own
    // guess for a wrapped label is narrower, so the width is measured here.
    l->setWordWrap(true);
    l->setIndent(0); // a framed QLabel would otherwise indent by half an 'x'
    l->ensurePolished();
    const int testo = QFontMetrics(l->font())
                          .boundingRect(QRect(0, 0, LARGHEZZA_RIGHE, 10000), Qt::TextWordWrap, m_testo)
                          .width();
    const int larghezza = testo + 2 * (6 + 1);
    l->resize(larghezza, l->heightForWidth(larghezza));
    l->move(m_widget->mapToGlobal(QPoint(20, -28)));
    l->show();
    m_finestra = l;
}

void Tooltip::nascondi()
{
    delete m_finestra;
}

void _tip(QWidget* widget, const QString& text)
{
    if (!widget)
        return;
    if (auto* esistente = widget->findChild<Tooltip*>(QString(), Qt::FindDirectChildrenOnly))
        esistente->imposta_testo(text);
    else
        new Tooltip(widget, text);
}

} // namespace ludrano
