#include "core/adif.h"
#include "core/orologio.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace ludrano;
using namespace ludrano::adif;
using ludrano::test::campi;
using ludrano::test::HomeTest;

namespace {

QsoPtr r(std::initializer_list<std::pair<QString, QString>> f)
{
    return make_qso(f);
}

// A reader that follows the ADI rule word for word: a file whose first character is '<'
// has no header; otherwise the header runs to <EOH>. Fields are <NAME:LEN[:TYPE]>data.
struct LetturaStretta {
    bool ha_header = false;
    QMap<QString, QString> header;
    QList<QMap<QString, QString>> record;
};

// Lengths count characters, as our writer counts them for non-ASCII text.
LetturaStretta leggi_stretto(const QByteArray& bytes)
{
    const QString b = QString::fromUtf8(bytes);
    LetturaStretta out;
    qsizetype i = 0;
    QMap<QString, QString> campi_correnti;
    bool in_header = !b.isEmpty() && b[0] != u'<';
    out.ha_header = in_header;
    while ((i = b.indexOf(u'<', i)) >= 0) {
        const qsizetype fine = b.indexOf(u'>', i);
        if (fine < 0)
            break;
        const QStringList parti = b.mid(i + 1, fine - i - 1).split(u':');
        const QString nome = parti[0].toUpper();
        i = fine + 1;
        if (parti.size() == 1) {
            if (nome == u"EOH" && in_header)
                in_header = false;
            else if (nome == u"EOR") {
                out.record << campi_correnti;
                campi_correnti.clear();
            }
            continue;
        }
        const int len = parti[1].toInt();
        (in_header ? out.header : campi_correnti)[nome] = b.mid(i, len);
        i += len;
    }
    return out;
}

} // namespace

// The first header line carries the time of writing: a fixed clock for exact texts.
class AdifFileWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        imposta_orologio([] { return QDateTime(QDate(2024, 3, 2), QTime(10, 5, 9), QTimeZone::utc()); });
    }
    void TearDown() override { imposta_orologio({}); }
};

TEST_F(AdifFileWriter, VariantAIsByteExact)
{
    const QsoList l{r({{"call", "QX0AB"}, {"qso_date", "20240101"}, {"time_on", "1200"}, {"comment", ""}})};
    EXPECT_EQ(testo_file(l), "ADIF_VEK 2.5 - ADIF log written 2024-03-02 10:05:09 UTC\n<ADIF_VER:5>3.1.4\n<PROGRAMID:12>ADIF_VEK_2.5\n<EOH>\n\n"
                             "<CALL:5>QX0AB <QSO_DATE:8>20240101 <TIME_ON:4>1200 <EOR>\n");
}

// A saved file, read by the standard's rule, has its header (not a first record of
// ADIF_VER/PROGRAMID) and every record field for field; our own reader reopens it too.
TEST_F(HomeTest, SavedFileHasAHeaderForAStrictReader)
{
    const QsoList letti = apri_log(QDir(ludrano::test::dati_adif()).filePath(QStringLiteral("qrz.adi")));
    const QString out = home.file(QStringLiteral("salvato.adi"));
    scrivi_adif(out, letti);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const LetturaStretta s = leggi_stretto(f.readAll());
    EXPECT_TRUE(s.ha_header);
    EXPECT_EQ(s.header.value("ADIF_VER"), "3.1.4");
    EXPECT_EQ(s.header.value("PROGRAMID"), "ADIF_VEK_2.5");
    ASSERT_EQ(s.record.size(), letti.size());
    for (qsizetype i = 0; i < letti.size(); ++i) {
        QMap<QString, QString> atteso;
        for (int k = 0; k < letti[i]->size(); ++k)
            if (!letti[i]->value_at(k).trimmed().isEmpty() && !is_campo_header(letti[i]->name_at(k)))
                atteso[letti[i]->name_at(k).toUpper()] = letti[i]->value_at(k).toString();
        ASSERT_EQ(s.record[i], atteso) << "record " << i;
    }
    EXPECT_EQ(apri_log(out).size(), letti.size());

    // The merge form (B) opens with text as well.
    const QByteArray b = testo_file(letti.mid(0, 2), Variante::B).toUtf8();
    EXPECT_EQ(leggi_stretto(b).header.value("PROGRAMID"), "ADIF_VEK_2.3_BETA");
    EXPECT_EQ(leggi_stretto(b).record.size(), 2);
}

TEST_F(AdifFileWriter, VariantsBCDE)
{
    const QsoList l{r({{"call", "QX0AB"}, {"programid", "X"}, {"rst_sent", " 42 "}, {"name", "Müller"}}),
                    r({{"comment", "  "}})};
    EXPECT_EQ(testo_file(l, Variante::B),
              "ADIF_VEK 2.3_BETA - ADIF log written 2024-03-02 10:05:09 UTC\n<ADIF_VER:5>3.1.4\n<PROGRAMID:17>ADIF_VEK_2.3_BETA\n<EOH>\n\n"
              "<CALL:5>QX0AB <RST_SENT:4> 42  <NAME:6>Müller <EOR>\n<EOR>\n");
    EXPECT_EQ(testo_upload(l), "<ADIF_VER:5>3.1.4\n<PROGRAMID:17>ADIF_VEK_2.3_BETA\n<EOH>\n\n"
                               "<CALL:5>QX0AB <RST_SENT:4> 42  <NAME:6>Müller <EOR>\n<EOR>");
    EXPECT_EQ(testo_upload({}), "<ADIF_VER:5>3.1.4\n<PROGRAMID:17>ADIF_VEK_2.3_BETA\n<EOH>\n");
    EXPECT_EQ(header_variante_d(), "<ADIF_VER:5>3.1.4 <PROGRAMID:8>ADIF_VEK <PROGRAMVERSION:3>2.4 <EOH>\n");
    // D trims and keeps header fields.
    EXPECT_EQ(record_variante_d(*l[0]), "<CALL:5>QX0AB <PROGRAMID:1>X <RST_SENT:2>42 <NAME:6>Müller <EOR>\n");
    const Qso e{{"call", "QX0AB"}, {"qso_date", "20240101"}, {"app_cloudlog_qso_id", "7"}, {"adif_ver", "3"},
                {"comment", "x"}};
    EXPECT_EQ(record_variante_e(e), "<CALL:5>QX0AB<QSO_DATE:8>20240101<COMMENT:1>x<eor>");
    // The client's cleaning runs first; a value it empties is skipped.
    const auto pulisci = [](const QString& n, QStringView v) { return n == u"comment" ? QString() : v.toString(); };
    EXPECT_EQ(record_variante_e(e, pulisci), "<CALL:5>QX0AB<QSO_DATE:8>20240101<eor>");
}

// A name or value holding "%1" or "%2" is written as it stands by every writer.
TEST(AdifWriter, PercentPlaceholdersAreNotSubstituted)
{
    const QsoList l = {r({{"a%1b", "xy"}, {"note", "%1 %2"}})};
    const QString atteso = QStringLiteral("<A%1B:2>xy");
    const QString valore = QStringLiteral("<NOTE:5>%1 %2");
    EXPECT_EQ(campo(u"a%1b", u"xy"), atteso);
    EXPECT_EQ(campo(u"n%2", u"%1"), QStringLiteral("<N%2:2>%1"));
    for (const QString& testo : {testo_file(l), testo_file(l, Variante::B), testo_upload(l), record_variante_d(*l[0]),
                                 record_variante_e(*l[0])}) {
        EXPECT_TRUE(testo.contains(atteso)) << testo.toStdString();
        EXPECT_TRUE(testo.contains(valore)) << testo.toStdString();
    }
}

TEST(AdifWriter, LengthsCountCharacters)
{
    EXPECT_EQ(campo(u"name", u"Müller"), "<NAME:6>Müller");
    EXPECT_EQ(campo(u"comment", u"📻 ok"), "<COMMENT:4>📻 ok");
    EXPECT_EQ(lunghezza(u"📻"), 1);
}

// Names are written with their ASCII letters in capitals only: a full case mapping is not
// undone by reading ("ß" would come back as "ss"), so a field would change its name.
TEST(AdifWriter, NamesOutsideAsciiReadBackUnderTheirOwnName)
{
    for (const char16_t* nome : {u"app_stra\u00DFe", u"app_\u00FEorn", u"app_\u0131d"}) {
        const QsoList l = {r({{QString::fromUtf16(nome), "1"}, {"call", "QX0AB"}})};
        const auto letto = parse_rigoroso(testo_file(l));
        ASSERT_TRUE(letto.has_value());
        ASSERT_EQ(letto->records.size(), 1);
        EXPECT_EQ(letto->records[0]->name_at(0), l[0]->name_at(0));
    }
}

TEST(AdifRepair, Table)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"<call:5>QX0AB<eor", "<EOH>\n<call:5>QX0AB<EOR>"},
        {"x<eoh <call:1>A<EOR>", "x<EOH> <call:1>A<EOR>"},
        {"<EOH><call:1>A<eor><call:1>B<EOR>", "<EOH><call:1>A<eor><call:1>B<EOR>"}, // one <EOR> exists: untouched
        {"<call:1>A<eor>", "<EOH>\n<call:1>A<eor>"},
        // A mark is judged as the reading sees it: an "<EOH>" inside a value is data, left as it is.
        {"hdr <EOH\n<call:2>K1<comment:5><EOH><EOR>", "hdr <EOH>\n<call:2>K1<comment:5><EOH><EOR>"},
        {"<call:2>K1<comment:5><EOH><EOR>", "<EOH>\n<call:2>K1<comment:5><EOH><EOR>"},
        {"", "<EOH>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fix_adif(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(AdifStrict, ReadsHeaderRecordsTypesAndTextBetweenFields)
{
    const QString t = QStringLiteral("free text\n<ADIF_VER:5>3.1.4 <EOH>\n"
                                     "<CALL:5>QX0AB junk <Qso_Date:8:D>20240101 <COMMENT:7>a<b> c d<EOR>\n"
                                     "// note\n<call:2>K1<eor>\n<call:3>W1X");
    const auto doc = parse_rigoroso(t);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->header.get(u"adif_ver"), "3.1.4");
    ASSERT_EQ(doc->records.size(), 3); // a last record without <EOR> is kept
    EXPECT_EQ(campi(*doc->records[0]), (QStringList{"call=QX0AB", "qso_date=20240101", "comment=a<b> c "}));
    EXPECT_EQ(doc->records[1]->get(u"call"), "K1");
    EXPECT_EQ(doc->records[2]->get(u"call"), "W1X");
}

TEST(AdifStrict, RefusesWhatItCannotRead)
{
    const char* cases[] = {
        "<EOH><call:999999999>QX0AB<EOR>", // declared length past the end
        "<EOH><call:5>QX0AB<mode:3",       // tag never closed
        "<EOH><call:5 QX0AB<EOR>",         // a length not followed by '>'
        "<EOH><call:5:S<EOR>",             // a type never closed
        "<EOH><\xc2\xa0:3>abc<EOR>",       // a name of blanks outside ASCII
    };
    for (const char* c : cases) {
        ErroreParse e;
        EXPECT_FALSE(parse_rigoroso(QString::fromUtf8(c), &e)) << c;
        EXPECT_FALSE(e.messaggio.isEmpty()) << c;
    }
    // A '<' that no name and ':' with a length or '>' follows opens no tag: it is text.
    for (const char* c : {"<EOH><call:x>QX0AB<EOR>", "<EOH><:3>abc<EOR>", "<EOH>< >x<call:2>K1<EOR>",
                          "<EOH>a < b<call:2>K1<EOR>", "<EOH>1<2: yes<call:2>K1<EOR>73 <3"}) {
        const auto doc = parse_rigoroso(QString::fromUtf8(c));
        ASSERT_TRUE(doc) << c;
        QStringList got;
        for (const QsoPtr& q : doc->records)
            got << campi(*q).join(u'|');
        EXPECT_EQ(got, QByteArray(c).contains("K1") ? QStringList{"call=K1"} : QStringList{}) << c;
    }
    // A tag without a length is a marker, not a field (LoTW ends its reports with one).
    const auto marker = parse_rigoroso(u"<EOH><call:2>K1<APP_LoTW_EOF><EOR>");
    ASSERT_TRUE(marker);
    EXPECT_EQ(campi(*marker->records.value(0)), QStringList{"call=K1"});
    // A length that reaches into the next tag is read as declared.
    const auto doc = parse_rigoroso(u"<EOH><call:5>QX0<EOR>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->records.value(0)->get(u"call"), "QX0<E");
}

TEST(AdifTolerant, StrictBranchDropsHeaderNamesAndKeepsRecordsWithoutCall)
{
    const QsoList l = leggi_adif_sicuro(QStringLiteral(
        "<EOH><call:1>A<programid:3>XYZ<appdef:1>1<mode:2>CW<EOR><band:3>20m<EOR>"));
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(campi(*l[0]), (QStringList{"call=A", "mode=CW"}));
    EXPECT_EQ(campi(*l[1]), (QStringList{"band=20m"}));
}

TEST(AdifTolerant, FallbackParserTable)
{
    // Each text makes the strict parser refuse (a field whose length runs past the end), and
    // the records where the walk fails are read field by field; the others by their lengths.
    struct Case {
        const char* in;
        QStringList records; // "call=..|mode=.." per record
    };
    const Case cases[] = {
        {"<EOH><x:99><call:3>ABCDE <mode:3>SSB <mode:2>CW<eor>", {"call=ABC|mode=CW"}},
        {"<EOH><x:99><call:10>ABC<mode:2>CW<EOR>", {"call=ABC|mode=CW"}},
        {"<EOH><call:2>K1<comment:40>hi <there> you<EOR><x:99>", {"call=K1|comment=hi|there=you"}}, // "<there>" is a field
        {"<EOH><x:99><mode:2>CW<EOR><x:99><call:0><EOR><call:2>K1<eor>", {"call=K1"}},
        {"<EOH><x:99><call:2>K1<app_lotw_x:1>1<qsl_rcvd:1>y<qslrdate:9> 20240101<EOR>",
         {"call=K1|app_lotw_x=1|qsl_rcvd=y|qslrdate=20240101|lotw_qsl_rcvd=Y|lotw_qslrdate=20240101"}},
        {"<EOH><x:99><call:2>K1<lotw_qsl_rcvd:1>v<EOR>", {"call=K1|lotw_qsl_rcvd=Y"}},
        {"<EOH><x:99><call:2>K1<adif_ver:1>3<userdef:1>u<band:3:E>20m<EOR>", {"call=K1|band=20m"}},
        {"<call:2>K1<EOR><call:9999999999999999999999>W1AW<eor", {"call=K1", "call=W1AW"}},
        {"<EOH><x:99><call:2>K1\x01\x02<<>><mode:x>CW<EOR>", {"call=K1"}}, // "<" opens no tag here
        {"<EOH><x:99><call:2>K1 a < b\n<mode:2>CW<EOR><call:2>K2<EOR>", {"call=K1|mode=CW", "call=K2"}},
        // A length is taken as written only where it reaches past a '<' to the next tag.
        {"<EOH><x:99><call:2>K1<comment:13>a <EOR> b < c <EOR><call:2>K2<EOR>",
         {"call=K1|comment=a <EOR> b < c", "call=K2"}},
        {"<EOH><x:99><call:2>K1<comment:8>a <EOR> b<EOR>", {"call=K1|comment=a"}},
        {"<EOH><x:99><call:2>K1<comment:6>a < b\r\n\t<mode:2>CW<EOR>", {"call=K1|comment=a < b|mode=CW"}},
        {"<EOH><x:99><call:2>K1<comment:4>\U0001F4FBx<y<mode:2>CW<EOR>", {"call=K1|comment=\U0001F4FBx<y|mode=CW"}},
        {"<EOH><x:99><call:2>K1<comment:4>\U0001F4FBxy<mode:2>CW<EOR>", {"call=K1|comment=\U0001F4FBxy|mode=CW"}},
        {"<EOH><x:99><call:2>K1<comment:5>\U0001F4FBx<y<mode:2>CW<EOR>", {"call=K1|comment=\U0001F4FBx|mode=CW"}},
    };
    for (const Case& c : cases) {
        const QString t = QString::fromUtf8(c.in);
        ASSERT_FALSE(parse_rigoroso(t)) << c.in;
        QStringList got;
        for (const QsoPtr& q : leggi_adif_sicuro(t))
            got << campi(*q).join(u'|');
        EXPECT_EQ(got, c.records) << c.in;
    }
}

// The tolerant reading touches only the damaged records: every other one is read by its
// lengths, its values whole ("a < b" with text after it, an "<EOR>" or a whole tag inside a
// comment, a note over two lines), whether the damage comes before, between or after them.
// The damaged ones are read field by field from where the walk failed, their fields before
// that place whole too.
TEST(AdifTolerant, OnlyTheDamagedRecordIsReadFieldByField)
{
    const QString sani = QStringLiteral(
        "<CALL:5>QA1AA <COMMENT:5>a < b (seen) <EOR>\n"
        "<CALL:5>QA2BB <COMMENT:9>x <EOR> y and more <EOR>\n"
        "<CALL:5>QA3CC <NOTES:30>Rig: IC-705\n<5 W into a dipole (QRP) <EOR>\n"
        "<CALL:5>QA4DD <COMMENT:19><CALL:5>QZ9ZZ <EOR> noted <EOR>\n");
    const QList<QStringList> attesi_sani = {{"call=QA1AA", "comment=a < b"},
                                            {"call=QA2BB", "comment=x <EOR> y"},
                                            {"call=QA3CC", "notes=Rig: IC-705\n<5 W into a dipole"},
                                            {"call=QA4DD", "comment=<CALL:5>QZ9ZZ <EOR>"}};
    // A tag never closed, and a length past the end of the text.
    const QString rotto = QStringLiteral("<CALL:5>QB1BB <COMMENT:6>p < q! <MODE:2 CW <EOR>\n");
    const QStringList attesi_rotto{"call=QB1BB", "comment=p < q!"};
    const QString coda = QStringLiteral("<CALL:5>QB2BB <COMMENT:999>cut short <EOR>\n");
    const QStringList attesi_coda{"call=QB2BB", "comment=cut short"};
    const auto letti = [](const QString& testo) {
        QList<QStringList> out;
        for (const QsoPtr& q : leggi_adif_sicuro(fix_adif(testo)))
            out << campi(*q);
        return out;
    };
    const QString header = QStringLiteral("Log <ADIF_VER:5>3.1.4 <EOH>\n");
    EXPECT_EQ(letti(header + sani), attesi_sani);
    EXPECT_EQ(letti(header + sani + coda), attesi_sani + QList<QStringList>{attesi_coda});
    EXPECT_EQ(letti(header + rotto + sani + coda),
              QList<QStringList>{attesi_rotto} + attesi_sani + QList<QStringList>{attesi_coda});
    EXPECT_EQ(letti(sani + rotto + sani), attesi_sani + QList<QStringList>{attesi_rotto} + attesi_sani);
}

TEST(AdifTolerant, TheFileReadersVariantKeepsTheFirstValueAndAppdef)
{
    const QString t = QStringLiteral("<EOH><x:99><call:2>K1<mode:3>SSB<appdef:1>1<mode:2>CW<programid:1>X<EOR>");
    QStringList got;
    for (const QsoPtr& q : leggi_adif_tollerante(t, Ripetuti::PrimoVince, false))
        got << campi(*q).join(u'|');
    EXPECT_EQ(got, QStringList{"call=K1|mode=SSB|appdef=1"});
    EXPECT_EQ(campi(*leggi_adif_sicuro(t).at(0)).join(u'|'), "call=K1|mode=CW");
}

// The fields of a damaged record that the walk read before the damage are taken by the
// field-by-field rules as well: for the import the first value of a repeated name wins, and on
// either reading an empty value never takes the place of one.
TEST(AdifTolerant, FieldsBeforeTheDamageFollowTheFieldByFieldRules)
{
    const struct {
        const char* testo;
        const char* importato; // the file readers' variant
        const char* riaperto;  // the recent files' variant
    } casi[] = {
        {"<CALL:5>QA1AA <MODE:3>SSB <MODE:2>CW <NAME:3 x <EOR>", "call=QA1AA|mode=SSB", "call=QA1AA|mode=CW"},
        {"<CALL:5>QA1AA <MODE:3>SSB <NAME:3 x <MODE:2>CW <EOR>", "call=QA1AA|mode=SSB", "call=QA1AA|mode=CW"},
        {"<CALL:5>QA1AA <MODE:0> <MODE:2>CW <NAME:3 x <EOR>", "call=QA1AA|mode=CW", "call=QA1AA|mode=CW"},
        {"<CALL:5>QA1AA <MODE:2>CW <MODE:0> <NAME:3 x <EOR>", "call=QA1AA|mode=CW", "call=QA1AA|mode=CW"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        const QString t = fix_adif(QStringLiteral("<EOH>\n") + QString::fromLatin1(c.testo));
        const QsoList importati = leggi_adif_tollerante(t, Ripetuti::PrimoVince, false);
        const QsoList riaperti = leggi_adif_sicuro(t);
        ASSERT_EQ(importati.size(), 1);
        ASSERT_EQ(riaperti.size(), 1);
        EXPECT_EQ(campi(*importati[0]).join(u'|'), c.importato);
        EXPECT_EQ(campi(*riaperti[0]).join(u'|'), c.riaperto);
    }
}

// Header fields alone, with or without <EOH>/<EOR>, make no contact on any road.
TEST(AdifTolerant, HeaderFieldsAloneAreNoContact)
{
    for (const char* testo : {"<ADIF_VER:5>3.1.4", "<ADIF_VER:5>3.1.4 <PROGRAMID:3>abc<EOR>",
                              "<EOH><ADIF_VER:5>3.1.4<EOR><CALL:4>K1AA<EOR>"}) {
        SCOPED_TRACE(testo);
        const QString t = fix_adif(QString::fromLatin1(testo));
        const auto doc = parse_rigoroso(t);
        ASSERT_TRUE(doc);
        const qsizetype attesi = QByteArray(testo).contains("CALL") ? 1 : 0;
        EXPECT_EQ(doc->records.size(), attesi);
        EXPECT_EQ(leggi_adif_sicuro(t).size(), attesi);
    }
}

TEST(AdifTolerant, SurvivesGarbage)
{
    QByteArray junk;
    for (int i = 0; i < 2'000'000; ++i)
        junk.append(static_cast<char>((static_cast<unsigned>(i) * 7919u + i / 13) & 0xFFu));
    const QString t = decodifica_utf8(junk);
    (void)leggi_adif_sicuro(t);
    (void)leggi_adif_sicuro(QString(100000, u'<'));
    (void)leggi_adif_sicuro(QStringLiteral("<EOH>") + QString(100000, u'>'));
    // Tags that fail for what follows their name: no ':' or '>', ':' without digits, a type
    // never closed; each once made the reading go back over the rest of the text.
    for (const char* motivo : {"<a", "<a:", "<a:1:", "<a:1x"})
        (void)leggi_adif_sicuro(QStringLiteral("<x:9>") + QString::fromLatin1(motivo).repeated(100000));
    EXPECT_TRUE(leggi_adif_sicuro(QString()).isEmpty());
}

// Both branches count the marks that end a contact (an <EOR> of the header ends none), and
// stop at the flag, raised here from the step the reading runs at each look.
TEST(AdifTolerant, CountsItsRecordMarksAndStopsAtTheFlag)
{
    QString valido = QStringLiteral("header text <adif_ver:1>3<EOR>more header<EOH>\n");
    for (int i = 0; i < 3000; ++i)
        valido += QStringLiteral("<CALL:4>QA%1A<mode:2>CW<comment:5>a<b>c<eor>\n").arg(i % 10);
    valido += QStringLiteral("<call:2>K1"); // a last contact without its mark
    const QString rotto = valido + QStringLiteral("<x:99999>");
    ASSERT_TRUE(parse_rigoroso(valido));
    ASSERT_FALSE(parse_rigoroso(rotto));
    for (const QString* t : {&std::as_const(valido), &rotto}) {
        SCOPED_TRACE(t == &valido ? "strict" : "field by field");
        int sguardi = 0;
        Sorveglianza s;
        s.passo = [&] { ++sguardi; };
        EXPECT_EQ(leggi_adif_sicuro(*t, &s).size(), 3001);
        EXPECT_EQ(s.marche_eor, 3000);
        ASSERT_GT(sguardi, 1);

        // Raised at the last look, which the field-by-field reading of the broken text makes.
        std::atomic<bool> fermo{false};
        int passi = 0;
        Sorveglianza ferma;
        ferma.fermo = &fermo;
        ferma.passo = [&] {
            if (++passi == sguardi)
                fermo = true;
        };
        EXPECT_THROW(leggi_adif_sicuro(*t, &ferma), LetturaFermata);
        EXPECT_EQ(passi, sguardi);
    }
}

// Valid UTF-8 decodes as UTF-8; every other byte is its Latin-1 character, one character each.
TEST(Utf8, BytesOutsideUtf8ReadAsLatin1)
{
    struct Case {
        QByteArray in;
        QString out;
    };
    const Case cases[] = {
        {"abc", u"abc"_qs},
        {"M\xc3\xbcller", u"Müller"_qs},
        {"J\xfcrgen", u"Jürgen"_qs},                           // a Latin-1 file
        {"a\xff" "b", u"a\u00ffb"_qs},                         // not a lead byte
        {"a\x80" "b", u"a\u0080b"_qs},                         // lone continuation byte
        {"a\xc3" "b", u"a\u00c3b"_qs},                         // missing continuation
        {"\xc3\xc3\xbc", u"\u00c3ü"_qs},                        // broken lead, then a valid pair
        {"a\xe2\x82" "b", u"a\u00e2\u0082b"_qs},                 // truncated 3-byte sequence
        {"a\xc0\xaf" "b", u"a\u00c0\u00afb"_qs},                 // overlong
        {"a\xed\xa0\x80" "b", u"a\u00ed\u00a0\u0080b"_qs},        // encoded surrogate
        {"\xf0\x9f\x93\xbb", u"📻"_qs},                         // 4 bytes
        {"x\xf0\x9f\x93", u"x\u00f0\u009f\u0093"_qs},             // truncated at the end
        {"\xf4\x90\x80\x80" "z", u"\u00f4\u0090\u0080\u0080z"_qs}, // above U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodifica_utf8(c.in), c.out) << c.in.toHex().toStdString();
}
