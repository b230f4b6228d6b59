// Every label and button of the main window has room for its text at the size the window
// opens with, in both languages and both appearances; a label that elides shows the whole
// text as its tooltip.

#include "config.h"
#include "gui/tema.h"
#include "gui/widgets/etichetta_ridotta.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocument>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// The texts of `radice` drawn wider than their room, one line each.
QStringList testi_tagliati(QWidget* radice)
{
    QStringList out;
    const auto nome = [](const QWidget* w) {
        return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    };
    for (QLabel* l : radice->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(radice) || l->text().isEmpty() || l->wordWrap() || l->width() <= 1)
            continue;
        if (auto* e = qobject_cast<EtichettaRidotta*>(l); e && (!e->ridotta() || e->toolTip() == e->text()))
            continue;
        int necessaria = 0;
        if (Qt::mightBeRichText(l->text())) {
            QTextDocument d;
            d.setDefaultFont(l->font());
            d.setDocumentMargin(0);
            d.setHtml(l->text());
            necessaria = static_cast<int>(d.idealWidth());
        } else {
            for (const QString& riga : l->text().split(u'\n'))
                necessaria = std::max(necessaria, l->fontMetrics().horizontalAdvance(riga));
        }
        const int spazio = l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent());
        if (necessaria > spazio + 1)
            out << QStringLiteral("%1 \"%2\": %3 > %4").arg(nome(l), l->text()).arg(necessaria).arg(spazio);
    }
    for (QPushButton* b : radice->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(radice) || b->text().isEmpty() || b->width() <= 1)
            continue;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        opt.features = b->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        const QRect dentro = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        int necessaria = b->fontMetrics().horizontalAdvance(b->text());
        if (!b->icon().isNull())
            necessaria += b->iconSize().width() + 4;
        if (necessaria > dentro.width() + 1)
            out << QStringLiteral("%1 \"%2\": %3 > %4").arg(nome(b), b->text()).arg(necessaria).arg(dentro.width());
    }
    return out;
}

// Widgets of `radice` that overlap another sibling, a pair per line.
QStringList sovrapposti(QWidget* riga)
{
    QStringList out;
    QList<QWidget*> figli;
    for (QWidget* w : riga->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(riga))
            figli << w;
    for (qsizetype i = 0; i < figli.size(); ++i)
        for (qsizetype j = i + 1; j < figli.size(); ++j)
            if (figli[i]->geometry().intersects(figli[j]->geometry()))
                out << figli[i]->objectName() + QStringLiteral(" / ") + figli[j]->objectName();
    for (QWidget* w : figli)
        if (!riga->rect().contains(w->geometry()))
            out << w->objectName() + QStringLiteral(" outside");
    return out;
}

void prepara(QWidget* w, int larghezza, int altezza)
{
    w->resize(larghezza, altezza);
    w->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // The toolbar strip lays itself out on a short timer.
    QTest::qWait(30);
    QApplication::processEvents();
}

struct Caso {
    const char* lingua;
    const char* tema;
};

class SpazioTesti : public HomeTest, public ::testing::WithParamInterface<Caso> {
protected:
    void TearDown() override
    {
        imposta_lingua(QStringLiteral("IT"));
        applica_tema(QStringLiteral("Light"));
    }
    void salva(QWidget* w, const QString& nome)
    {
        const QByteArray dir = qgetenv("LUDRANO_GRAB_DIR");
        if (!dir.isEmpty())
            w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(nome + QStringLiteral(".png")));
    }
    PromptsScope p;
};

} // namespace

TEST_P(SpazioTesti, FinestraPrincipale)
{
    Finestra w;
    const QString lingua = QString::fromLatin1(GetParam().lingua), tema = QString::fromLatin1(GetParam().tema);
    w->_set_lingua(lingua);
    w->_set_tema(tema);
    prepara(w.get(), 1100, 850);
    salva(w.get(), QStringLiteral("main_%1_%2").arg(lingua, tema));
    EXPECT_EQ(testi_tagliati(w.get()), QStringList());
    auto* intestazione = w->findChild<QWidget*>(QStringLiteral("grid_header"));
    ASSERT_NE(intestazione, nullptr);
    EXPECT_EQ(sovrapposti(intestazione), QStringList());

    // The narrowest window the program allows, with a long file name in the strip.
    w->lbl_status->setText(QStringLiteral("📂 un_nome_di_file_molto_lungo_per_la_prova_del_registro.adi — 123456 QSO"));
    prepara(w.get(), w->minimumWidth(), w->minimumHeight());
    salva(w.get(), QStringLiteral("min_%1_%2").arg(lingua, tema));
    EXPECT_EQ(sovrapposti(intestazione), QStringList());
    EXPECT_EQ(testi_tagliati(w.get()), QStringList());

    // The strip alone, narrower than the window allows.
    intestazione->setParent(nullptr);
    prepara(intestazione, 540, intestazione->heightForWidth(540));
    salva(intestazione, QStringLiteral("strip540_%1_%2").arg(lingua, tema));
    EXPECT_EQ(sovrapposti(intestazione), QStringList());
    EXPECT_EQ(testi_tagliati(intestazione), QStringList());
    intestazione->setParent(w.get());
}

INSTANTIATE_TEST_SUITE_P(LingueTemi, SpazioTesti,
                         ::testing::Values(Caso{"IT", "Light"}, Caso{"EN", "Light"}, Caso{"IT", "Dark"},
                                           Caso{"EN", "Dark"}),
                         [](const auto& info) { return std::string(info.param.lingua) + info.param.tema; });
