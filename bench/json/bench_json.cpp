// How long reading a large answer takes: objects of many keys (a hostile
// or simply large answer), an array of many small records (a feed page, a
// pull delta). Prints one line per case: keys or items, bytes, milliseconds
// to read, milliseconds to write back.
#include <QByteArray>
#include <QElapsedTimer>
#include <cstdio>

#include "api/api_types.h"

namespace {

QByteArray manyKeys(int n)
{
    QByteArray text = "{";
    for (int i = 0; i < n; ++i)
        text += (i ? ",\"key" : "\"key") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    return text + "}";
}

QByteArray manyRecords(int n)
{
    QByteArray text = "[";
    for (int i = 0; i < n; ++i)
        text += (i ? "," : "") + QByteArray(R"({"id":"l-)") + QByteArray::number(i)
                + R"(","name":"Golden Cola 50cl","selling_price":185000,"stock":12,"images":["https://example.invalid/a.png"]})";
    return text + "]";
}

void measure(const char* what, int count, const QByteArray& text)
{
    QElapsedTimer timer;
    timer.start();
    const Json value = parseJson(text);
    const qint64 read = timer.elapsed();
    timer.restart();
    const QByteArray written = toJsonText(value);
    const qint64 write = timer.elapsed();
    std::printf("%-10s %8d %10lld bytes  read %6lld ms  write %6lld ms\n", what, count,
                static_cast<long long>(text.size()), static_cast<long long>(read), static_cast<long long>(write));
    if (written.size() != text.size())
        std::printf("  written back with another length: %lld\n", static_cast<long long>(written.size()));
}

} // namespace

int main()
{
    for (int n : {1000, 10000, 40000, 100000})
        measure("keys", n, manyKeys(n));
    for (int n : {12, 1000, 20000})
        measure("records", n, manyRecords(n));
    return 0;
}
