/*
 * Checks how a toolbar group's button order and hidden set come out of a profile's JSON. Each
 * table row pairs a profile text with the start of the order and the hidden ids it must give, and
 * one loop runs both functions on it; a null profile gives the default order.
 */
#include "core/toolbar.h"
#include "test_env.h"

using namespace ludrano;
using J = nlohmann::ordered_json;

TEST(Toolbar, OrderAndHiddenFromTheProfile)
{
    EXPECT_EQ(toolbar::gruppo(1).size(), 8u);
    EXPECT_EQ(toolbar::gruppo(2).size(), 9u);
    const QStringList def1 = toolbar::ordine(1, nullptr);
    EXPECT_EQ(def1.first(), "apri_adif");
    EXPECT_EQ(def1.last(), "deduci_country");

    struct Case {
        const char* profilo;
        int gruppo;
        QStringList inizio; // first ids of the order
        QSet<QString> nascosti;
    };
    const Case cases[] = {
        {R"({"toolbar1_ordine":["salva_adif","bogus"]})", 1, {"salva_adif", "apri_adif", "unisci"}, {}},
        {R"({"toolbar1_ordine":[]})", 1, {"apri_adif", "unisci"}, {}},
        {R"({"toolbar1_ordine":"salva_adif","toolbar1_disattivati":"x"})", 1, {"apri_adif"}, {}},
        {R"({"toolbar2_ordine":["storico","genera_pdf"],"toolbar2_disattivati":["esporta_csv",5]})", 2,
         {"storico", "genera_pdf", "esporta_csv"}, {"esporta_csv"}},
        {R"({"toolbar2_ordine":["apri_adif"]})", 2, {"genera_pdf"}, {}}, // a group-1 id is not group 2's
    };
    for (const Case& c : cases) {
        const J p = J::parse(c.profilo);
        const QStringList o = toolbar::ordine(c.gruppo, &p);
        EXPECT_EQ(o.size(), c.gruppo == 1 ? 8 : 9) << c.profilo;
        // Only the start is compared, since the default ids follow the chosen ones: salva_adif
        // plus the unknown bogus gives salva_adif, apri_adif, unisci.
        EXPECT_EQ(o.mid(0, c.inizio.size()), c.inizio) << c.profilo;
        EXPECT_EQ(toolbar::nascosti(c.gruppo, &p), c.nascosti) << c.profilo;
    }
}
