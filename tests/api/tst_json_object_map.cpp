// The JSON object type with its key index: it must behave exactly as the
// library's ordered map (the order of members, which of two equal keys
// wins, what erasing and clearing leave) while finding members in constant
// time. The library's ordered_json is the model every step is checked
// against.
#include <QRandomGenerator>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "api/api_types.h"
#include "test_env.h"

using Model = nlohmann::ordered_json;

namespace {

std::string keyOf(int n) { return n % 3 == 0 ? "k" + std::to_string(n) : "a-much-longer-key-name-" + std::to_string(n); }

} // namespace

class TestJsonObjectMap : public QObject {
    Q_OBJECT

private slots:
    // Texts read by both give the same value, written back the same.
    void readsAsTheLibraryDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("small object") << QByteArray(R"({"b":1,"a":2,"c":{"z":1,"y":[1,2,{"q":null}]}})");
        QTest::newRow("duplicate keys") << QByteArray(R"({"a":1,"b":2,"a":3,"c":4,"b":5})");
        QByteArray many = "{";
        for (int i = 40; i > 0; --i)
            many += "\"" + QByteArray::fromStdString(keyOf(i)) + "\":" + QByteArray::number(i) + ",";
        many += R"("k3":"again","last":true})";
        QTest::newRow("many keys, a duplicate past the index's start") << many;
    }
    void readsAsTheLibraryDoes()
    {
        QFETCH(QByteArray, text);
        const Json ours = parseJson(text);
        const Model model = Model::parse(text.toStdString());
        QCOMPARE(QString::fromStdString(ours.dump()), QString::fromStdString(model.dump()));
        for (auto it = model.begin(); it != model.end(); ++it) {
            QVERIFY(ours.contains(it.key()));
            QCOMPARE(QString::fromStdString(ours.at(it.key()).dump()), QString::fromStdString(it.value().dump()));
        }
        QVERIFY(!ours.contains("absent"));
    }

    // A long run of random changes, each checked against the model: adding,
    // overwriting, erasing by key and by position, clearing, copying and
    // moving objects of every size around the index's start.
    void changesAsTheLibraryDoes()
    {
        QRandomGenerator random(20261216);
        Json ours = Json::object();
        Model model = Model::object();
        for (int step = 0; step < 20000; ++step) {
            const int keyRange = step < 10000 ? 24 : 400;
            const std::string key = keyOf(int(random.bounded(keyRange)));
            switch (random.bounded(9)) {
            case 0:
            case 1:
            case 2:
                ours[key] = step;
                model[key] = step;
                break;
            case 3:
                ours.emplace(key, -step);
                model.emplace(key, -step);
                break;
            case 4:
                QCOMPARE(ours.erase(key), model.erase(key));
                break;
            case 5:
                if (!model.empty()) {
                    const auto at = std::ptrdiff_t(random.bounded(int(model.size())));
                    ours.erase(std::next(ours.begin(), at));
                    model.erase(std::next(model.begin(), at));
                }
                break;
            case 6:
                if (random.bounded(40) == 0) {
                    ours.clear();
                    model.clear();
                }
                break;
            case 7: {
                // A copy is changed on its own; the original is kept by a move.
                Json copy = ours;
                copy["copy-only"] = 1;
                QVERIFY(!ours.contains("copy-only"));
                Json moved = std::move(ours);
                ours = std::move(moved);
                break;
            }
            default:
                QCOMPARE(ours.contains(key), model.contains(key));
                QCOMPARE(ours.count(key), model.count(key));
                if (model.contains(key))
                    QCOMPARE(ours.at(key).dump(), model.at(key).dump());
                break;
            }
            if (step % 97 == 0)
                QCOMPARE(QString::fromStdString(ours.dump()), QString::fromStdString(model.dump()));
        }
        QCOMPARE(QString::fromStdString(ours.dump()), QString::fromStdString(model.dump()));
        for (auto it = model.begin(); it != model.end(); ++it)
            QCOMPARE(ours.find(it.key()).key(), it.key());
    }

    // An object of 100,000 keys is read whole, every key found in place.
    // (How long it takes is a benchmark's figure: bench/json.)
    void manyKeys()
    {
        QByteArray text = "{";
        for (int i = 0; i < 100000; ++i)
            text += (i ? ",\"" : "\"") + QByteArray::number(i) + "\":" + QByteArray::number(i);
        text += "}";
        const Json value = parseJson(text);
        QCOMPARE(value.size(), size_t(100000));
        QCOMPARE(value.begin().key(), std::string("0"));
        for (int i = 0; i < 100000; i += 997)
            QCOMPARE(value.at(std::to_string(i)).get<int>(), i);
    }
};

VENDROVA_TEST_MAIN(TestJsonObjectMap)
#include "tst_json_object_map.moc"
