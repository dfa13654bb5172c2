#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QRegularExpression>
#include <QTest>

#include <xlsxwriter.h>

using namespace wifv;
using namespace wifv::test;

namespace {

QString hex(Argb color)
{
    return QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

// A workbook whose cell A1 has a fill made of `fillXml` (what goes inside
// its <fill> element), written in place of a solid fill.
QByteArray fillWorkbook(const QByteArray &fillXml)
{
    const QByteArray written = buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Fills");
        lxw_format *f = workbook_add_format(wb);
        format_set_bg_color(f, 0x123456);
        worksheet_write_string(ws, 0, 0, "x", f);
    });
    return derive(written, [&](QMap<QString, QByteArray> &parts) {
        QString styles = QString::fromUtf8(parts[QStringLiteral("xl/styles.xml")]);
        static const QRegularExpression solid(QStringLiteral("<patternFill patternType=\"solid\">.*?</patternFill>"));
        if (!styles.contains(solid))
            throw std::runtime_error("the written styles lack the solid fill");
        styles.replace(solid, QString::fromUtf8(fillXml));
        parts[QStringLiteral("xl/styles.xml")] = styles.toUtf8();
    });
}

// A fill in short: "none", "solid COLOUR", or the gradient's kind and
// geometry with its stops as "position COLOUR".
QString describe(const FillStyle &fill)
{
    if (!fill.gradient)
        return fill.color ? QStringLiteral("solid ") + hex(*fill.color) : QStringLiteral("none");
    const GradientFill &g = *fill.gradient;
    QString out = g.kind == GradientFill::Kind::Linear
                      ? QStringLiteral("linear %1").arg(g.degree)
                      : QStringLiteral("path %1 %2 %3 %4").arg(g.left).arg(g.right).arg(g.top).arg(g.bottom);
    for (const GradientStop &stop : g.stops)
        out += QStringLiteral("; %1 %2").arg(stop.position).arg(hex(stop.color));
    return out;
}

} // namespace

class TestXlsxGradients : public QObject {
    Q_OBJECT
private slots:
    void gradients_data();
    void gradients();
};

void TestXlsxGradients::gradients_data()
{
    QTest::addColumn<QByteArray>("fill");
    QTest::addColumn<QString>("expected");
    const QByteArray twoStops = "<stop position=\"0\"><color rgb=\"FF0000FF\"/></stop>"
                                "<stop position=\"1\"><color rgb=\"FFFF0000\"/></stop>";
    QTest::newRow("linear, no angle: left to right")
        << QByteArray("<gradientFill>" + twoStops + "</gradientFill>") << "linear 0; 0 FF0000FF; 1 FFFF0000";
    QTest::newRow("linear at 90 degrees") << QByteArray("<gradientFill degree=\"90\">" + twoStops + "</gradientFill>")
                                          << "linear 90; 0 FF0000FF; 1 FFFF0000";
    QTest::newRow("linear at any angle, turned into 0..360")
        << QByteArray("<gradientFill type=\"linear\" degree=\"-45\">" + twoStops + "</gradientFill>")
        << "linear 315; 0 FF0000FF; 1 FFFF0000";
    QTest::newRow("angle beyond a turn") << QByteArray("<gradientFill degree=\"405\">" + twoStops + "</gradientFill>")
                                         << "linear 45; 0 FF0000FF; 1 FFFF0000";
    QTest::newRow("angle that is no number")
        << QByteArray("<gradientFill degree=\"wide\">" + twoStops + "</gradientFill>")
        << "linear 0; 0 FF0000FF; 1 FFFF0000";
    QTest::newRow("path from the centre")
        << QByteArray("<gradientFill type=\"path\" left=\"0.5\" right=\"0.5\" top=\"0.5\" bottom=\"0.5\">" + twoStops +
                      "</gradientFill>")
        << "path 0.5 0.5 0.5 0.5; 0 FF0000FF; 1 FFFF0000";
    QTest::newRow("path from the top-left corner")
        << QByteArray("<gradientFill type=\"path\">" + twoStops + "</gradientFill>")
        << "path 0 0 0 0; 0 FF0000FF; 1 FFFF0000";
    QTest::newRow("path rectangle kept inside the cell and in order")
        << QByteArray("<gradientFill type=\"path\" left=\"0.8\" right=\"0.2\" top=\"-1\" bottom=\"7\">" + twoStops +
                      "</gradientFill>")
        << "path 0.8 0.8 0 1; 0 FF0000FF; 1 FFFF0000";
    QTest::newRow("theme and tinted stops, three of them, out of order")
        << QByteArray("<gradientFill degree=\"45\"><stop position=\"1\"><color theme=\"4\"/></stop>"
                      "<stop position=\"0\"><color theme=\"0\" tint=\"-0.14999847407452621\"/></stop>"
                      "<stop position=\"0.5\"><color indexed=\"10\"/></stop></gradientFill>")
        << "linear 45; 0 FFD9D9D9; 0.5 FFFF0000; 1 FF4F81BD";
    QTest::newRow("stop without a colour: black")
        << QByteArray("<gradientFill><stop position=\"0\"/><stop position=\"1\"><color rgb=\"FFFFFFFF\"/></stop>"
                      "</gradientFill>")
        << "linear 0; 0 FF000000; 1 FFFFFFFF";
    QTest::newRow("stop positions kept in 0..1")
        << QByteArray("<gradientFill><stop position=\"-2\"><color rgb=\"FF0000FF\"/></stop>"
                      "<stop position=\"3\"><color rgb=\"FFFF0000\"/></stop></gradientFill>")
        << "linear 0; 0 FF0000FF; 1 FFFF0000";
    QTest::newRow("one stop: its colour")
        << QByteArray("<gradientFill><stop position=\"0.3\"><color rgb=\"FF00FF00\"/></stop></gradientFill>")
        << "solid FF00FF00";
    // The stops past the most kept are left out, their colours too.
    QByteArray many = "<gradientFill><stop position=\"0\"><color rgb=\"FF0000FF\"/></stop>";
    QString manyStops = "linear 0; 0 FF0000FF";
    for (int i = 1; i < 64; ++i) { // 64 stops are kept
        many += "<stop position=\"1\"/>";
        manyStops += "; 1 FF000000";
    }
    QTest::newRow("stops past the most kept")
        << QByteArray(many + "<stop position=\"1\"><color rgb=\"FFFF0000\"/></stop></gradientFill>") << manyStops;
    QTest::newRow("no stop: no fill") << QByteArray("<gradientFill degree=\"90\"/>") << "none";
}

void TestXlsxGradients::gradients()
{
    QFETCH(QByteArray, fill);
    QFETCH(QString, expected);
    const Workbook book = readXlsx(fillWorkbook(fill));
    const auto cell = book.sheets.at(0).cell(0, 0);
    QVERIFY(cell);
    QCOMPARE(describe(book.fills.at(book.style(*cell).fill)), expected);
}

QTEST_GUILESS_MAIN(TestXlsxGradients)
#include "tst_xlsxgradients.moc"
