#pragma once

#include <QIcon>

class QPainter;
class QRectF;

// The program's icons, drawn in code so that they stay sharp at any size.
namespace PaintedIcons {
QIcon Close(bool hover);
QIcon Minimize(bool hover);
QIcon Logo();
QIcon Application();
// A round lamp filling the square `area`: green when lit, red otherwise.
// Drawn at its size each time, which costs less than scaling a picture.
void DrawLamp(QPainter& painter, const QRectF& area, bool lit);
// Triangles pointing left (previous) and right (next).
QIcon Step(bool next);
} // namespace PaintedIcons
