// The includes follow the layers: a file includes only its own layer and the layers below it, the
// feature folders never include each other in a circle, and every included file exists. The checker
// is tried first on a tiny tree whose faults are known, so a clean run on the real tree means something.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace pelvora {
namespace {

// Bottom to top. The empty entry is the feature layer: every folder not named here, each folder
// that holds a file being a feature of its own (app/cards/scan and app/cards/issue are two).
const QString layers[] = {
    QStringLiteral("app/base"), QStringLiteral("app/platform"), QStringLiteral("app/core"),
    QStringLiteral("app/api"),  QStringLiteral("app/auth"),     QStringLiteral("app/services"),
    QString(),                  QStringLiteral("app/shell"),
};

struct Place {
    int layer;
    QString unit; // the named layer's folder, or the feature's folder
};

Place placeOf(const QString& path)
{
    int features = -1;
    for (int i = 0; i < int(std::size(layers)); ++i) {
        if (layers[i].isEmpty())
            features = i;
        else if (path.startsWith(layers[i] + QLatin1Char('/')))
            return {i, layers[i]};
    }
    return {features, QFileInfo(path).path()};
}

QString shortName(const QString& unit) { return unit.mid(QStringLiteral("app/").size()); }

struct Include {
    QString file;
    int line;
    QString target;

    QString where() const { return QStringLiteral("%1:%2 includes %3").arg(file).arg(line).arg(target); }
};

struct Findings {
    int includes = 0;
    QStringList faults;
};

// Every `#include "app/..."` of every source file under `root`/app, in a stable order.
QList<Include> readIncludes(const QString& root)
{
    QStringList files;
    QDirIterator it(root + QStringLiteral("/app"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();

    static const QRegularExpression directive(QStringLiteral(R"re(^\s*#\s*include\s*"(app/[^"]+)")re"));
    QList<Include> includes;
    for (const QString& file : files) {
        QFile source(root + QLatin1Char('/') + file);
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int number = 0;
        while (!source.atEnd()) {
            ++number;
            const auto match = directive.match(QString::fromUtf8(source.readLine()));
            if (match.hasMatch())
                includes.append({file, number, match.captured(1)});
        }
    }
    return includes;
}

// A shortest way from `from` to `to` along the features' includes, both ends included.
std::optional<QStringList> way(const QMap<QString, QSet<QString>>& edges, const QString& from, const QString& to)
{
    QHash<QString, QString> cameFrom{{from, QString()}};
    QStringList queue{from};
    while (!queue.isEmpty()) {
        const QString at = queue.takeFirst();
        if (at == to) {
            QStringList steps{at};
            for (QString back = cameFrom.value(at); !back.isEmpty(); back = cameFrom.value(back))
                steps.prepend(back);
            return steps;
        }
        QStringList next(edges.value(at).begin(), edges.value(at).end());
        next.sort();
        for (const QString& unit : next)
            if (!cameFrom.contains(unit)) {
                cameFrom.insert(unit, at);
                queue << unit;
            }
    }
    return std::nullopt;
}

// Every fault of the tree under `root`, each naming the file and line of the include: an include of
// a file that does not exist, an include of a higher layer, and, for each include between two
// features that lies on a circle, the first include that makes that step.
Findings checkIncludes(const QString& root)
{
    Findings findings;
    const QList<Include> includes = readIncludes(root);
    findings.includes = int(includes.size());

    QMap<QString, QSet<QString>> edges;
    QMap<std::pair<QString, QString>, Include> firstOfEdge;
    for (const Include& include : includes) {
        if (!QFileInfo::exists(root + QLatin1Char('/') + include.target)) {
            findings.faults << include.where() + QStringLiteral(", which does not exist");
            continue;
        }
        const Place from = placeOf(include.file);
        const Place to = placeOf(include.target);
        if (to.layer > from.layer) {
            findings.faults << QStringLiteral("%1 (%2 below %3)")
                                   .arg(include.where(), shortName(from.unit), shortName(to.unit));
        } else if (to.layer == from.layer && layers[from.layer].isEmpty() && from.unit != to.unit) {
            edges[from.unit].insert(to.unit);
            if (!firstOfEdge.contains({from.unit, to.unit}))
                firstOfEdge.insert({from.unit, to.unit}, include);
        }
    }
    for (auto edge = firstOfEdge.cbegin(); edge != firstOfEdge.cend(); ++edge) {
        const auto back = way(edges, edge.key().second, edge.key().first);
        if (!back)
            continue;
        QStringList circle{shortName(edge.key().first)};
        for (const QString& unit : *back)
            circle << shortName(unit);
        findings.faults << QStringLiteral("%1 (circle: %2)").arg(edge.value().where(), circle.join(QStringLiteral(" -> ")));
    }
    return findings;
}

TEST(IncludeOrder, TheCheckerReportsEachKindOfFaultWithItsFileAndLine)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto write = [&](const QString& path, const QStringList& lines) {
        QDir(root.path()).mkpath(QFileInfo(path).path());
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    };
    write(QStringLiteral("app/core/widgets/field.h"), {"#pragma once", "", "#include \"app/services/navigator.h\""});
    write(QStringLiteral("app/services/navigator.h"), {"#pragma once", "#include \"app/core/widgets/field.h\""});
    write(QStringLiteral("app/store/backoffice/screen.h"), {"#pragma once"});
    write(QStringLiteral("app/store/backoffice/screen.cpp"),
          {"#include \"app/store/backoffice/screen.h\"", "#include \"app/store/spreadsheet/import.h\""});
    write(QStringLiteral("app/store/spreadsheet/import.h"), {"#pragma once"});
    write(QStringLiteral("app/store/spreadsheet/import.cpp"),
          {"#include \"app/store/spreadsheet/import.h\"", "", "  #  include \"app/store/backoffice/screen.h\"",
           "#include \"app/store/backoffice/screen.h\""});
    // A feature building on another without a circle, and an include of a missing file.
    write(QStringLiteral("app/maintenance/orders.cpp"),
          {"#include \"app/store/spreadsheet/import.h\"", "#include \"app/maintenance/orders.h\""});

    const Findings findings = checkIncludes(root.path());
    EXPECT_EQ(findings.includes, 9);
    EXPECT_EQ(findings.faults.join(QLatin1Char('\n')).toStdString(),
              QStringList({
                              "app/core/widgets/field.h:3 includes app/services/navigator.h (core below services)",
                              "app/maintenance/orders.cpp:2 includes app/maintenance/orders.h, which does not exist",
                              "app/store/backoffice/screen.cpp:2 includes app/store/spreadsheet/import.h "
                              "(circle: store/backoffice -> store/spreadsheet -> store/backoffice)",
                              "app/store/spreadsheet/import.cpp:3 includes app/store/backoffice/screen.h "
                              "(circle: store/spreadsheet -> store/backoffice -> store/spreadsheet)",
                          })
                  .join(QLatin1Char('\n'))
                  .toStdString());
}

TEST(IncludeOrder, TheApplicationsIncludesFollowTheLayers)
{
    const Findings findings = checkIncludes(QString::fromUtf8(PELVORA_SOURCE_DIR));
    ASSERT_GT(findings.includes, 1000) << "the scan found too few includes; has the sources folder moved?";
    EXPECT_TRUE(findings.faults.isEmpty()) << findings.faults.size() << " faults:\n"
                                           << findings.faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace pelvora
