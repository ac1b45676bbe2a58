#pragma once
// Icons drawn from SVG files of our resources, rendered on first paint at the
// size asked for. Unlike a plain QIcon on an .svg file this loads no image or
// icon-engine plugin, so building the toolbar at start-up costs almost nothing.

#include <QIcon>
#include <QString>

namespace skarvel {

QIcon SvgIcon(const QString& path);

}  // namespace skarvel
