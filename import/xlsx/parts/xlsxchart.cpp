#include "xlsxchart.h"

#include "xlsxxml.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace wifv::xlsx {

namespace {

// The kinds of plot a chart's plot area holds, by element name.
ChartKind kindOf(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, ChartKind>, 16> kKinds{
        {{"barChart", ChartKind::Bar},
         {"bar3DChart", ChartKind::Bar},
         {"lineChart", ChartKind::Line},
         {"line3DChart", ChartKind::Line},
         {"pieChart", ChartKind::Pie},
         {"pie3DChart", ChartKind::Pie},
         {"ofPieChart", ChartKind::Pie},
         {"doughnutChart", ChartKind::Doughnut},
         {"areaChart", ChartKind::Area},
         {"area3DChart", ChartKind::Area},
         {"scatterChart", ChartKind::Scatter},
         {"radarChart", ChartKind::Radar},
         {"bubbleChart", ChartKind::Bubble},
         {"stockChart", ChartKind::Stock},
         {"surfaceChart", ChartKind::Surface},
         {"surface3DChart", ChartKind::Surface}}};
    for (const auto &[key, kind] : kKinds)
        if (key == name)
            return kind;
    return ChartKind::Unknown;
}

// The longest title kept: far more than a chart's frame shows.
constexpr size_t kLongestTitle = 1024;

class ChartReader {
public:
    explicit ChartReader(Chart &chart) : m_chart(chart) {}

    void start(std::string_view name, Attributes a)
    {
        if (name == "title" && !m_path.empty() && m_path.back() == "chart")
            m_titleDepth = m_path.size() + 1;
        else if (m_titleDepth > 0 && (name == "t" || name == "v"))
            m_collect = true;
        else if (m_titleDepth > 0 && name == "p" && !m_title.empty())
            m_title += '\n';
        else if (m_path.size() >= 2 && m_path.back() == "plotArea" && !m_kindFound)
            startPlot(name);
        else if (name == "barDir" && m_chart.kind == ChartKind::Bar && m_path.back() != "plotArea") {
            const char *direction = attribute(a, "val");
            if (direction && std::string_view(direction) == "col")
                m_chart.kind = ChartKind::Column;
        }
        m_path.emplace_back(name);
    }

    void end(std::string_view name)
    {
        m_collect = false;
        if (m_titleDepth == m_path.size())
            m_titleDepth = 0;
        if (!m_path.empty())
            m_path.pop_back();
        (void)name;
    }

    void text(std::string_view text)
    {
        if (m_collect && m_title.size() < kLongestTitle)
            m_title.append(text.substr(0, kLongestTitle - m_title.size()));
    }

    void finish() { m_chart.title = QString::fromUtf8(m_title.data(), qsizetype(m_title.size())).trimmed(); }

private:
    void startPlot(std::string_view name)
    {
        const ChartKind kind = kindOf(name);
        if (kind != ChartKind::Unknown) {
            m_chart.kind = kind;
            m_kindFound = true;
        }
    }

    Chart &m_chart;
    std::vector<std::string> m_path;
    size_t m_titleDepth = 0; // of the chart's title element; 0 outside it
    bool m_collect = false;
    bool m_kindFound = false;
    std::string m_title;
};

} // namespace

void readChart(const Package &package, const QString &part, Chart &chart)
{
    ChartReader reader(chart);
    XmlParse<ChartReader>(reader).run(package, part);
    reader.finish();
}

} // namespace wifv::xlsx
