// Colours and conditions of sections, and the section a number is shown in.

#include "formatsection.h"
#include "palette.h"

#include <QHash>

#include <utility>

namespace wifv::display {

namespace {

// The section of a format with conditions: sections with conditions are
// tried in order; the first without one takes what is left.
const Section *conditionalSection(const std::vector<const Section *> &numeric, double v, bool &minus)
{
    for (size_t i = 0; i < numeric.size() && i < 3; ++i) {
        const Section *section = numeric[i];
        if (section->condition) {
            if (section->condition->holds(v))
                return section;
            continue;
        }
        // Without a condition of its own, the first two sections hold the
        // positive and negative numbers by default.
        if (i == 0 && !(v >= 0))
            continue;
        if (i == 1 && numeric.size() > 2 && !(v < 0))
            continue;
        minus = v < 0 && i != 1;
        return section;
    }
    return nullptr;
}

} // namespace

bool Condition::holds(double v) const
{
    switch (op) {
    case Op::Lt: return v < value;
    case Op::Le: return v <= value;
    case Op::Gt: return v > value;
    case Op::Ge: return v >= value;
    case Op::Eq: return v == value;
    case Op::Ne: return v != value;
    }
    return false;
}

std::optional<Condition> parseCondition(const QString &inside)
{
    static const std::pair<QLatin1String, Op> ops[] = {
        {QLatin1String("<="), Op::Le}, {QLatin1String(">="), Op::Ge}, {QLatin1String("<>"), Op::Ne},
        {QLatin1String("<"), Op::Lt},  {QLatin1String(">"), Op::Gt},  {QLatin1String("="), Op::Eq},
    };
    for (const auto &[text, op] : ops) {
        if (inside.startsWith(text)) {
            bool ok = false;
            const double value = inside.mid(text.size()).trimmed().toDouble(&ok);
            if (ok)
                return Condition{op, value};
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<Argb> namedColor(const QString &name)
{
    static const QHash<QString, Argb> names = {
        {"black", 0x000000},   {"blue", 0x0000FF}, {"cyan", 0x00FFFF},  {"green", 0x00FF00},
        {"magenta", 0xFF00FF}, {"red", 0xFF0000},  {"white", 0xFFFFFF}, {"yellow", 0xFFFF00},
    };
    const QString lower = name.toLower();
    if (const auto it = names.constFind(lower); it != names.constEnd())
        return 0xFF000000 | *it;
    if (lower.startsWith(QLatin1String("color"))) {
        bool ok = false;
        const int n = lower.mid(5).toInt(&ok);
        if (ok && n >= 1 && n <= int(kLegacyPalette.size()))
            return paletteColor(n);
    }
    return std::nullopt;
}

const Section *sectionFor(const ParsedFormat &f, double v, bool &minus)
{
    std::vector<const Section *> numeric;
    for (const Section &section : f.sections)
        if (section.layout != Layout::Text)
            numeric.push_back(&section);
    minus = false;
    if (numeric.empty())
        return nullptr;
    if (f.conditional)
        return conditionalSection(numeric, v, minus);
    if (v > 0 || numeric.size() == 1 || (v == 0 && numeric.size() < 3)) {
        minus = v < 0;
        return numeric[0];
    }
    if (v < 0)
        return numeric[1];
    return numeric[2];
}

} // namespace wifv::display
