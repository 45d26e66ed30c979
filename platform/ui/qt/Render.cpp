#include "platform/ui/Render.h"

#include <QColor>
#include <QLinearGradient>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/ui/Application.h"
#include "platform/ui/Chart.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/qt/Bitmap32Impl.h"
#include "platform/ui/qt/Gui.h"

namespace th {

namespace {

QColor qcolor(Argb c) { return QColor::fromRgba(c); }

// Points to pixels at 96 DPI, rounded as the system's font height was.
int pixelSize(int points) { return std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))); }

QFont qfont(const Font& f) {
  QFont q(QString::fromStdString(f.name));
  q.setPixelSize(pixelSize(f.size));
  q.setBold(f.style & fsBold);
  q.setItalic(f.style & fsItalic);
  q.setUnderline(f.style & fsUnderline);
  q.setStrikeOut(f.style & fsStrikeOut);
  q.setHintingPreference(QFont::PreferFullHinting);
  // A face without a bold of its own (Tahoma's from fonts-wine) is emboldened by Qt, but only in the
  // glyphs it caches: above 64 pixels it draws outlines, thin. Such text takes the packaged face
  // that has a real bold.
  if (q.bold() && q.pixelSize() > 64 && !QFontInfo(q).styleName().contains(QStringLiteral("Bold"), Qt::CaseInsensitive))
    q.setFamily(QStringLiteral("DejaVu Sans"));
  return q;
}

QRect qrect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }
Rect rect(const QRect& q) { return Rect::xywh(q.x(), q.y(), q.width(), q.height()); }

Rect intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return Rect{};
  return r;
}

Rect offset(Rect r, int dx, int dy) { return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

bool contains(const Rect& outer, const Rect& inner) { return intersect(outer, inner) == inner; }

// The part of a text a box can show, so that a caption of a megabyte is not laid out whole at every
// paint. A glyph takes at least a pixel and a character at most four bytes: a text within four bytes
// per pixel of each line that fits is drawn as it is. Beyond that the part kept is the one the
// alignment shows: the start, the end or the middle (of a single line by its horizontal alignment,
// of wrapped lines by the vertical one).
std::string shownPart(const std::string& s, const Rect& box, const QFontMetrics& fm, int flags) {
  const bool wrapped = flags & Qt::TextWordWrap;
  const size_t lines = wrapped ? static_cast<size_t>(std::max(0, box.height()) / std::max(1, fm.height())) + 1 : 1;
  const size_t room = 4 * (static_cast<size_t>(std::max(0, box.width())) + 1) * lines;
  if (s.size() <= room) return s;
  const bool atEnd = wrapped ? (flags & Qt::AlignBottom) : (flags & Qt::AlignRight);
  const bool inMiddle = wrapped ? (flags & Qt::AlignVCenter) : (flags & Qt::AlignHCenter);
  size_t from = atEnd ? s.size() - room : inMiddle ? (s.size() - room) / 2 : 0;
  size_t to = from + room;
  // Whole characters only: not from or up to the middle of a UTF-8 sequence.
  const auto continuation = [&](size_t i) { return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; };
  while (continuation(from)) ++from;
  while (to > from && continuation(to)) --to;
  return s.substr(from, to - from);
}

// A child that writes every pixel of `cl` whatever lies under it: a panel (filled) or an image drawn
// opaque whose picture covers it. What its parent would draw there first is never seen.
bool coveredByChild(const Control& parent, int ox, int oy, const Rect& cl) {
  for (const Control* child : parent.children()) {
    if (!child->visible()) continue;
    const Rect r = offset(child->bounds(), ox, oy);
    if (!contains(r, cl)) continue;
    if (auto* p = dynamic_cast<const Panel*>(child); p && (p->color() >> 24) == 255) return true;
    if (auto* i = dynamic_cast<const Image*>(child)) {
      const Bitmap32& pic = i->picture();
      if (!pic.empty() && pic.drawMode == DrawMode::Opaque && contains(offset(i->pictureRect(), r.left, r.top), cl))
        return true;
    }
  }
  return false;
}

class Renderer {
 public:
  explicit Renderer(Bitmap32& target) : target_(target) {}

  void control(const Control& c, int ox, int oy, const Rect& clip) {
    if (!c.visible()) return;
    const bool isForm = dynamic_cast<const Form*>(&c) != nullptr;
    Rect r = isForm ? Rect::xywh(0, 0, c.width(), c.height()) : offset(c.bounds(), ox, oy);
    Rect cl = intersect(clip, r);
    if (cl.width() <= 0) return;

    if (auto* l = dynamic_cast<const Label*>(&c)) {
      label(*l, r, cl);
    } else if (auto* p = dynamic_cast<const Panel*>(&c)) {
      if (!coveredByChild(c, r.left, r.top, cl)) fill(cl, p->color());
      if (!p->caption().empty()) text(r, cl, p->caption(), p->font(), Qt::AlignCenter);
    } else if (auto* m = dynamic_cast<const Memo*>(&c)) {
      memo(*m, r, cl);
    } else if (auto* i = dynamic_cast<const Image*>(&c)) {
      image(*i, r, cl);
    } else if (auto* b = dynamic_cast<const PaintBox*>(&c)) {
      paintBox(*b, r, cl);
    } else if (auto* g = dynamic_cast<const Grid*>(&c)) {
      grid(*g, r, cl);
    } else if (auto* ch = dynamic_cast<const Chart*>(&c)) {
      chart(*ch, r, cl);
    } else if (isForm) {
      if (!coveredByChild(c, r.left, r.top, cl)) fill(cl, c.color());
    }
    for (const Control* child : c.children()) control(*child, r.left, r.top, cl);
  }

 private:
  QImage& img() { return target_.impl().image; }

  void fill(const Rect& cl, Argb color) {
    QPainter p(&img());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(qrect(cl), qcolor(color));
  }

  void text(const Rect& r, const Rect& cl, const std::string& s, const Font& f, int flags, bool fit = false) {
    QPainter p(&img());
    p.setClipRect(qrect(cl));
    const QFont font = fit ? fitted(r, s, f, flags) : qfont(f);
    p.setFont(font);
    p.setPen(qcolor(f.color));
    p.drawText(qrect(r), flags, QString::fromStdString(shownPart(s, r, QFontMetrics(font), flags)));
  }

  void label(const Label& l, const Rect& r, const Rect& cl) {
    if (!l.transparent()) fill(cl, l.color());
    if (l.caption().empty()) return;
    int flags = 0;
    switch (l.alignment()) {
      case HAlign::Left: flags |= Qt::AlignLeft; break;
      case HAlign::Center: flags |= Qt::AlignHCenter; break;
      case HAlign::Right: flags |= Qt::AlignRight; break;
    }
    switch (l.layout()) {
      case VAlign::Top: flags |= Qt::AlignTop; break;
      case VAlign::Center: flags |= Qt::AlignVCenter; break;
      case VAlign::Bottom: flags |= Qt::AlignBottom; break;
    }
    flags |= l.wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    text(r, cl, l.caption(), l.font(), flags, l.shrinkToFit());
  }

  // The label's font, or the largest smaller size in which the caption fits the label (at least 4
  // points; a caption of a megabyte is not measured, it is cut as any other).
  static QFont fitted(const Rect& r, const std::string& s, const Font& f, int flags) {
    QFont font = qfont(f);
    if (s.size() > 4096 || r.width() <= 0 || r.height() <= 0) return font;
    const QString text = QString::fromStdString(s);
    const bool wrapped = flags & Qt::TextWordWrap;
    const auto fits = [&](const QFont& q) {
      const QFontMetrics fm(q);
      if (!wrapped) return fm.horizontalAdvance(text) <= r.width();
      const QRect need = fm.boundingRect(QRect(0, 0, r.width(), 1 << 20), flags & ~Qt::AlignVertical_Mask, text);
      return need.width() <= r.width() && need.height() <= r.height();
    };
    for (int size = f.size; size > 4 && !fits(font); --size) {
      Font smaller = f;
      smaller.size = size - 1;
      font = qfont(smaller);
    }
    return font;
  }

  void memo(const Memo& m, const Rect& r, const Rect& cl) {
    if (!m.transparent()) fill(cl, m.color());
    QPainter p(&img());
    p.setClipRect(qrect(cl));
    QFont f = qfont(m.font());
    p.setFont(f);
    p.setPen(qcolor(m.font().color));
    QFontMetrics fm(f);
    int y = r.top + 2;
    size_t first = 0;
    if (m.followEnd() && fm.height() > 0) {
      size_t fits = static_cast<size_t>(std::max(1, (r.height() - 4) / fm.height()));
      if (m.lines().size() > fits) first = m.lines().size() - fits;
    }
    for (size_t i = first; i < m.lines().size(); ++i) {
      const std::string& line = m.lines()[i];
      if (y >= r.bottom) break;
      const QRect box(r.left + 2, y, r.width() - 4, fm.height());
      const int lineFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
      p.drawText(box, lineFlags, QString::fromStdString(shownPart(line, rect(box), fm, lineFlags)));
      y += fm.height();
    }
  }

  // The region of the target under `cl`, as its own bitmap (what a paint box starts from).
  Bitmap32 copyOut(const Rect& cl) {
    Bitmap32 b;
    b.impl().adopt(img().copy(qrect(cl)));
    return b;
  }
  void copyIn(const Bitmap32& b, const Rect& cl) {
    QPainter p(&img());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(cl.left, cl.top), b.impl().image, QRect(0, 0, cl.width(), cl.height()));
  }

  void image(const Image& i, const Rect& r, const Rect& cl) {
    const Bitmap32& pic = i.picture();
    if (pic.empty()) return;
    Rect to = offset(i.pictureRect(), r.left, r.top);
    Rect from = Rect::xywh(0, 0, pic.width(), pic.height());
    if (intersect(to, cl) == to) {  // wholly inside its clip: straight onto the target
      target_.draw(to, from, pic);
      return;
    }
    Bitmap32 part = copyOut(cl);
    part.draw(offset(to, -cl.left, -cl.top), from, pic);
    copyIn(part, cl);
  }

  void paintBox(const PaintBox& b, const Rect& r, const Rect& cl) {
    if (!b.onPaint) return;
    if (cl == r) {
      // A box drawn whole paints straight on the target's pixels under it: no picture of its size
      // got, filled and copied back at every frame (the map's box covers the screen).
      QImage& t = img();
      Bitmap32 canvas;
      canvas.impl().image = QImage(t.bits() + static_cast<qsizetype>(r.top) * t.bytesPerLine() + r.left * 4, r.width(),
                                   r.height(), t.bytesPerLine(), Bitmap32::Impl::kFormat);
      PaintHandler h = b.onPaint;
      app().dispatch(b.name() + ".OnPaint", [&] { h(canvas); });
      return;
    }
    // The canvas covers the whole box; only the part inside the clip comes back.
    Bitmap32 canvas(r.width(), r.height(), argb(0, 0, 0, 0));
    Rect inBox = offset(cl, -r.left, -r.top);
    {
      QPainter p(&canvas.impl().image);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(QPoint(inBox.left, inBox.top), img(), qrect(cl));
    }
    PaintHandler h = b.onPaint;
    app().dispatch(b.name() + ".OnPaint", [&] { h(canvas); });
    QPainter p(&img());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(cl.left, cl.top), canvas.impl().image, qrect(inBox));
  }

  // The look of one cell: a style of the form, else the fallback colours.
  struct Look {
    Argb back, text;
    Font font;
  };
  Look look(const Grid& g, const std::string& name, const std::string& fallback, Argb back, Argb text) {
    const GridStyle* s = g.style(name.empty() ? fallback : name);
    Look l{s ? s->color : back, s ? s->textColor : text, g.font};
    if (s && s->font) l.font = *s->font;
    l.font.color = l.text;
    return l;
  }

  static int hflags(HAlign a) {
    return a == HAlign::Right ? Qt::AlignRight : a == HAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft;
  }
  static int vflags(VAlign a) {
    return a == VAlign::Top ? Qt::AlignTop : a == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter;
  }

  // Which edges of a cell get a one-pixel line, and its colour.
  struct Edges {
    bool right = false, bottom = false;
    QColor color;
  };
  // The header's and footer's frames, whatever lines the rows have.
  static Edges frame() { return Edges{true, true, QColor(128, 128, 128)}; }
  static Edges rowLines(const Grid& g) {
    using L = Grid::Lines;
    return Edges{g.lines == L::Both || g.lines == L::Vertical, g.lines == L::Both || g.lines == L::Horizontal,
                 qcolor(g.lineColor)};
  }

  void cell(QPainter& p, const QRect& box, const Look& l, const std::string& s, int flags, const Edges& edges) {
    p.fillRect(box, qcolor(l.back));
    // The lines as one-pixel fills: drawn as lines, a tall one becomes a span per row, which Qt hands
    // to its thread pool in parts, at a cost of its own per cell.
    if (edges.right) p.fillRect(QRect(box.right(), box.top(), 1, box.height()), edges.color);
    if (edges.bottom) p.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), edges.color);
    if (s.empty()) return;
    const QFont font = qfont(l.font);
    p.setFont(font);
    p.setPen(qcolor(l.text));
    const QRect room = box.adjusted(2, 1, -3, -1);
    p.drawText(room, flags, QString::fromStdString(shownPart(s, rect(room), QFontMetrics(font), flags)));
  }

  // What every step of a grid's drawing shares.
  struct GridFrame {
    const Grid& g;
    const Rect& r;
    const Rect& cl;
    Look background;
    std::vector<int> widths;
    int hh, rh, footerH;
    // Calls `fn(column, box)` for each shown column, its box from `top`, `height` high; returns
    // where the last column ends.
    template <class Fn>
    int eachColumn(int top, int height, Fn&& fn) const {
      const auto& cols = g.columns();
      int x = r.left;
      for (size_t i = 0; i < cols.size(); ++i) {
        if (!widths[i]) continue;
        fn(cols[i], QRect(x, top, widths[i], height));
        x += widths[i];
      }
      return x;
    }
  };

  void grid(const Grid& g, const Rect& r, const Rect& cl) {
    QPainter p(&img());
    p.setClipRect(qrect(cl));
    GridFrame f{g, r, cl, look(g, g.backgroundStyle, "", g.color(), g.color()), g.columnWidths(), g.headerHeight(),
                g.rowHeight(), g.footer() ? g.rowHeight() + 2 : 0};
    p.fillRect(qrect(r), qcolor(f.background.back));
    const int right = gridHeader(p, f);
    gridRows(p, f, right);
    if (f.footerH) gridFooter(p, f);
    if (g.scrollBarShown()) scrollBar(p, f);
  }

  // The column headers; returns where the last column ends.
  int gridHeader(QPainter& p, const GridFrame& f) {
    return f.eachColumn(f.r.top, f.hh, [&](const GridColumn& c, const QRect& box) {
      if (c.separator) {
        p.fillRect(box, qcolor(f.background.back));
        return;
      }
      const Look l = look(f.g, c.headerStyle, f.g.headerStyle, clBtnFace, clBlack);
      if (!c.rotated) {
        cell(p, box, l, c.caption, hflags(c.alignment) | vflags(c.headerLayout) | Qt::TextWordWrap, frame());
        return;
      }
      // Read upwards: the caption starts at the bottom left of the header.
      cell(p, box, l, "", 0, frame());
      p.save();
      p.setClipRect(box.adjusted(1, 4, -1, -4).intersected(qrect(f.cl)));
      p.translate(box.left() + 1, box.bottom() - 4);
      p.rotate(-90);
      p.setFont(qfont(l.font));
      p.setPen(qcolor(l.text));
      p.drawText(QRect(0, 0, box.height() - 8, box.width() - 2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 QString::fromStdString(c.caption));
      p.restore();
    });
  }

  void gridRows(QPainter& p, const GridFrame& f, int right) {
    const Grid& g = f.g;
    const auto& rows = g.rows();
    const int focused = g.focusedRow();
    const Edges edges = rowLines(g);
    int y = f.r.top + f.hh;
    const int bottom = f.r.bottom - f.footerH;
    for (int row = g.topRow(); row < static_cast<int>(rows.size()) && y < bottom; ++row, y += f.rh) {
      const Grid::Row& at = rows[static_cast<size_t>(row)];
      if (at.group) {
        Look l = look(g, g.groupStyle, "", clBtnFace, clBlack);
        if (row == focused) l = look(g, g.selectionStyle, "", clNavy, clWhite);
        // A group row is one cell across the columns: no line runs through it.
        cell(p, QRect(f.r.left, y, std::max(right - f.r.left, 1), f.rh), l, at.groupText,
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, edges);
      } else {
        rowCells(p, f, row, y, at.footer, edges);
      }
    }
  }

  // The cells of a data row, or of a group's footer row.
  void rowCells(QPainter& p, const GridFrame& f, int row, int y, bool footerRow, const Edges& edges) {
    const Grid& g = f.g;
    const bool focused = row == g.focusedRow();
    std::optional<Argb> brush;
    if (!footerRow && !focused && g.rowBrush) brush = g.rowBrush(g, row);
    f.eachColumn(y, f.rh, [&](const GridColumn& c, const QRect& box) {
      if (footerRow) {
        Look l = look(g, c.footerStyle.empty() ? c.headerStyle : c.footerStyle, g.footerStyle, clBtnFace, clBlack);
        if (focused) l = look(g, g.selectionStyle, "", clNavy, clWhite);
        if (c.separator) l = f.background;
        cell(p, box, l, g.footerText(row, c), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, frame());
        return;
      }
      if (c.separator) {
        p.fillRect(box, qcolor(f.background.back));
        return;
      }
      Look l = focused ? look(g, g.selectionStyle, "", clNavy, clWhite) : look(g, c.style, g.contentStyle, clWhite, clBlack);
      if (brush) l.back = *brush;
      cell(p, box, l, g.cellText(row, c), hflags(c.alignment) | Qt::AlignVCenter | Qt::TextSingleLine, edges);
    });
  }

  void gridFooter(QPainter& p, const GridFrame& f) {
    f.eachColumn(f.r.bottom - f.footerH, f.footerH, [&](const GridColumn& c, const QRect& box) {
      if (c.separator) {
        p.fillRect(box, qcolor(f.background.back));
        return;
      }
      const Look l = look(f.g, c.footerStyle.empty() ? c.headerStyle : c.footerStyle, f.g.footerStyle, clBtnFace, clBlack);
      cell(p, box, l, f.g.footerText(c), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, frame());
    });
  }

  // The bar at the grid's right edge: arrow buttons at both ends, and a thumb as long as the share of
  // the rows in view, standing where the first row in view stands among them all.
  void scrollBar(QPainter& p, const GridFrame& f) {
    const int w = Grid::ScrollBarWidth;
    const QRect bar(f.r.right - w, f.r.top, w, f.r.height());
    const QColor track(240, 240, 240), face(205, 205, 205), edge(160, 160, 160), arrow(96, 96, 96);
    p.fillRect(bar, track);
    p.fillRect(QRect(bar.left(), bar.top(), 1, bar.height()), edge);
    const int button = std::min(w, bar.height() / 2);
    const auto arrowIn = [&](int top, bool up) {
      p.fillRect(QRect(bar.left() + 1, top, w - 1, button), face);
      const int cx = bar.left() + w / 2, cy = top + button / 2;
      QPolygon glyph;
      if (up) glyph << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 2);
      else glyph << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 2);
      p.setPen(Qt::NoPen);
      p.setBrush(arrow);
      p.drawPolygon(glyph);
    };
    arrowIn(bar.top(), true);
    arrowIn(bar.bottom() + 1 - button, false);
    const int trackTop = bar.top() + button + 1, trackLen = bar.height() - 2 * button - 2;
    const int total = static_cast<int>(f.g.rows().size()), shown = f.g.visibleRowCount();
    if (trackLen <= 0 || total <= shown) return;
    const int thumb = std::max(8, trackLen * shown / total);
    const int at = trackTop + (trackLen - thumb) * f.g.topRow() / std::max(1, total - shown);
    p.fillRect(QRect(bar.left() + 2, at, w - 3, thumb), face);
    p.fillRect(QRect(bar.left() + 2, at, w - 3, 1), edge);
    p.fillRect(QRect(bar.left() + 2, at + thumb - 1, w - 3, 1), edge);
  }

  // Where a chart draws: the plot inside the value labels and the date labels, and the value scale.
  struct ChartPlot {
    QRect area;
    double step = 1, maxV = 1;
    int ticks = 0, labelW = 0, dateH = 0;
    int yOf(double v) const { return area.bottom() - static_cast<int>(std::lround(v / maxV * area.height())); }
  };
  // The day scale: the days' smallest gap, each day in the middle of its share of the plot's width.
  struct DayScale {
    int first = 0, gap = 1, left = 0;
    double perDay = 1;
    int xOf(int day) const { return left + static_cast<int>(std::lround((day - first + gap / 2.0) * perDay)); }
  };

  void chart(const Chart& ch, const Rect& r, const Rect& cl) {
    QPainter p(&img());
    p.setClipRect(qrect(cl));
    p.fillRect(qrect(r), qcolor(ch.color()));
    const int top = chartTitle(p, ch, r);
    const QFont af = qfont(ch.axisFont);
    const QFontMetrics fm(af);
    p.setFont(af);
    const std::vector<int> days = ch.axisDays();
    const ChartPlot plot = chartPlot(ch, r, top, fm, days);
    valueAxis(p, ch, r, fm, plot);
    if (!days.empty()) {
      const DayScale xs = dayScale(days, plot.area);
      // Bars and lines in list order, later ones over earlier ones.
      for (const ChartSeries& s : ch.series())
        if (s.active) chartSeries(p, ch, s, plot, xs);
      dateLabels(p, ch, fm, plot, xs, days);
    }
    p.setPen(QPen(qcolor(ch.axisColor), ch.axisWidth));
    p.drawLine(plot.area.bottomLeft(), plot.area.bottomRight());
    p.drawLine(plot.area.bottomLeft(), plot.area.topLeft());
  }

  // The title above the plot: the top of what comes below it.
  int chartTitle(QPainter& p, const Chart& ch, const Rect& r) {
    int top = r.top + ch.margin;
    if (ch.title.empty()) return top;
    const QFont tf = qfont(ch.titleFont);
    p.setFont(tf);
    p.setPen(qcolor(ch.titleFont.color));
    const int h = QFontMetrics(tf).height();
    p.drawText(QRect(r.left, top, r.width(), h), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromStdString(ch.title));
    return top + h + 2;
  }

  ChartPlot chartPlot(const Chart& ch, const Rect& r, int top, const QFontMetrics& fm, const std::vector<int>& days) {
    ChartPlot c;
    const int m = ch.margin;
    c.step = ch.valueStep > 0 ? ch.valueStep : 1;
    c.maxV = ch.axisMaximum();
    c.ticks = static_cast<int>(std::lround(c.maxV / c.step));
    for (int i = 0; i <= c.ticks; ++i)
      c.labelW = std::max(c.labelW, fm.horizontalAdvance(QString::fromStdString(formatNumber(i * c.step, ch.valueFormat))));
    c.dateH = fm.height();
    if (ch.labelsRotated) {
      c.dateH = 0;
      for (int d : days) c.dateH = std::max(c.dateH, fm.horizontalAdvance(QString::fromStdString(ch.dayLabel(d))));
      c.dateH = std::max(c.dateH, fm.height());
    }
    c.area = QRect(r.left + m + c.labelW + 6, top + fm.height() / 2 + ch.headroom,
                   std::max(1, r.width() - 2 * m - c.labelW - 6 - fm.height() / 2),
                   std::max(1, r.bottom - m - c.dateH - 4 - (top + fm.height() / 2 + ch.headroom)));
    return c;
  }

  // Value axis: every step, labels where they do not run into each other.
  void valueAxis(QPainter& p, const Chart& ch, const Rect& r, const QFontMetrics& fm, const ChartPlot& c) {
    p.setPen(qcolor(ch.valueLabelColor));
    const int every = std::max(1, static_cast<int>(std::ceil((fm.height() + 1.0) / std::max(1.0, c.area.height() / std::max(1.0, c.maxV / c.step)))));
    for (int i = 0; i <= c.ticks; i += every) {
      const int y = c.yOf(i * c.step);
      p.drawText(QRect(r.left + ch.margin, y - fm.height() / 2, c.labelW, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                 QString::fromStdString(formatNumber(i * c.step, ch.valueFormat)));
    }
  }

  static DayScale dayScale(const std::vector<int>& days, const QRect& area) {
    DayScale xs;
    int gap = 0;
    for (size_t i = 1; i < days.size(); ++i) gap = gap ? std::min(gap, days[i] - days[i - 1]) : days[i] - days[i - 1];
    if (gap <= 0) gap = 1;
    const double span = days.back() - days.front() + gap;
    xs.first = days.front();
    xs.gap = gap;
    xs.left = area.left();
    xs.perDay = area.width() / span;
    return xs;
  }

  void chartSeries(QPainter& p, const Chart& ch, const ChartSeries& s, const ChartPlot& c, const DayScale& xs) {
    const std::vector<ChartPoint> pts = ch.points(s);
    const QRect& plot = c.area;
    if (s.kind == SeriesKind::Bar) {
      const int w = std::max(1, static_cast<int>(xs.gap * xs.perDay * s.barWidthPercent / 100.0));
      for (const ChartPoint& pt : pts) {
        const int y = c.yOf(pt.y);
        if (y >= plot.bottom()) continue;
        chartBar(p, s, QRect(xs.xOf(pt.day) - w / 2, y, w, plot.bottom() - y));
      }
    } else if (!pts.empty()) {
      p.save();
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(qcolor(s.color), s.lineWidth));
      QPolygon line;
      for (const ChartPoint& pt : pts) line << QPoint(xs.xOf(pt.day), c.yOf(pt.y));
      if (pts.size() == 1) line << QPoint(xs.xOf(pts.front().day), c.yOf(pts.front().y));
      if (s.function == SeriesFunction::Average) line = QPolygon({QPoint(plot.left(), line.first().y()), QPoint(plot.right(), line.first().y())});
      p.drawPolyline(line);
      p.restore();
    }
  }

  static void chartBar(QPainter& p, const ChartSeries& s, const QRect& bar) {
    const QColor base = qcolor(s.color);
    if (s.gradient == BarGradient::None) {
      p.fillRect(bar, base);
    } else {
      QLinearGradient lg(bar.topLeft(), bar.bottomLeft());
      const bool down = s.gradient == BarGradient::TopToBottom;
      lg.setColorAt(0, down ? base.lighter(180) : base);
      lg.setColorAt(1, down ? base : base.lighter(180));
      p.fillRect(bar, lg);
    }
    if (s.outline) {  // the bar's edge pixels, as fills (see cell())
      const QColor black(0, 0, 0);
      p.fillRect(QRect(bar.left(), bar.top(), bar.width(), 1), black);
      p.fillRect(QRect(bar.left(), bar.bottom(), bar.width(), 1), black);
      p.fillRect(QRect(bar.left(), bar.top(), 1, bar.height()), black);
      p.fillRect(QRect(bar.right(), bar.top(), 1, bar.height()), black);
    }
  }

  // Date labels below the axis, upwards when rotated, thinned where they would touch.
  void dateLabels(QPainter& p, const Chart& ch, const QFontMetrics& fm, const ChartPlot& c, const DayScale& xs,
                  const std::vector<int>& days) {
    p.setPen(qcolor(ch.axisFont.color));
    int lastX = -100000, lastDay = -100000;
    for (int d : days) {
      const int x = xs.xOf(d);
      if (x - lastX < fm.height() + 1 || (ch.dayStep > 0 && d - lastDay < ch.dayStep)) continue;
      lastX = x;
      lastDay = d;
      const QString text = QString::fromStdString(ch.dayLabel(d));
      if (ch.labelsRotated) {
        p.save();
        p.translate(x - fm.height() / 2, c.area.bottom() + 4);
        p.rotate(90);
        p.translate(0, -fm.height());
        p.drawText(QRect(0, 0, c.dateH, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        p.restore();
      } else {
        p.drawText(QRect(x - 40, c.area.bottom() + 4, 80, fm.height()), Qt::AlignHCenter | Qt::AlignTop, text);
      }
    }
  }

  Bitmap32& target_;
};

}  // namespace

void renderForm(const Form& form, Bitmap32& into) {
  qt::ensureGuiApplication();
  int w = std::max(form.width(), 1), h = std::max(form.height(), 1);
  if (into.width() != w || into.height() != h) into.setSize(w, h, qcolor(form.color()).rgba());
  // The form is drawn whatever its own visibility (a hidden form's screenshot is still its picture).
  Renderer rd(into);
  Rect all = Rect::xywh(0, 0, w, h);
  if (!coveredByChild(form, 0, 0, all)) into.fillRect(all, form.color());
  for (const Control* child : form.children()) rd.control(*child, 0, 0, all);
}

Bitmap32 renderForm(const Form& form) {
  Bitmap32 b;
  renderForm(form, b);
  return b;
}

bool drawnOverOthers(const Form& form) { return form.alphaBlend() && form.alphaBlendValue() < 255; }

void renderScreen(const Form& form, Bitmap32& into) {
  if (!drawnOverOthers(form)) {
    renderForm(form, into);
    return;
  }
  // What shows through: the next visible form beneath, itself as the screen shows it; nothing
  // beneath leaves the black of an empty screen.
  const std::vector<Form*>& all = app().forms();
  const Form* beneath = nullptr;
  for (auto it = std::find(all.begin(), all.end(), &form); it != all.end(); ++it)
    if (*it != &form && (*it)->visible()) {
      beneath = *it;
      break;
    }
  const int w = std::max(form.width(), 1), h = std::max(form.height(), 1);
  into.setSize(w, h, argb(0, 0, 0));
  if (beneath) into.draw(beneath->left() - form.left(), beneath->top() - form.top(), renderScreen(*beneath));
  Bitmap32 self = renderForm(form);
  self.drawMode = DrawMode::Blend;
  self.masterAlpha = static_cast<uint8_t>(form.alphaBlendValue());
  into.draw(0, 0, self);
}

Bitmap32 renderScreen(const Form& form) {
  Bitmap32 b;
  renderScreen(form, b);
  return b;
}

void textRect(Bitmap32& target, const Rect& clip, int x, int y, const std::string& text, const Font& font,
              Argb brush) {
  qt::ensureGuiApplication();
  const Rect shown = target.clip(clip);
  if (shown.empty()) return;
  QPainter p(&target.impl().image);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(qrect(shown), qcolor(brush));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setClipRect(qrect(shown));
  p.setFont(qfont(font));
  p.setPen(qcolor(font.color));
  const Rect room{x, y, shown.right, shown.bottom};
  p.drawText(QRect(x, y, std::max(1, room.width()), std::max(1, room.height())),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(text));
}

void textOut(Bitmap32& target, int x, int y, const std::string& text, const Font& font, std::optional<Argb> brush,
             bool upwards) {
  qt::ensureGuiApplication();
  if (target.empty() || text.empty()) return;
  const QFont f = qfont(font);
  const QFontMetrics m(f);
  const QString s = QString::fromStdString(text);
  const QRect box(0, 0, m.horizontalAdvance(s), m.height());
  // Upwards the text rises from its origin.
  Rect covered = Rect::xywh(x, y, upwards ? box.height() : box.width(), upwards ? -box.width() : box.height());
  if (upwards) std::swap(covered.top, covered.bottom);
  if (target.clip(covered).empty()) return;
  QPainter p(&target.impl().image);
  p.setFont(f);
  p.translate(x, y);
  if (upwards) p.rotate(-90);
  if (brush) p.fillRect(box, qcolor(*brush));
  p.setPen(qcolor(font.color));
  p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
}

int textWidth(const std::string& text, const Font& font) {
  qt::ensureGuiApplication();
  return QFontMetrics(qfont(font)).horizontalAdvance(QString::fromStdString(text));
}

std::vector<uint8_t> screenshotPng() {
  Form* f = app().activeForm();
  if (!f) return {};
  return renderScreen(*f).encodePng();
}

}  // namespace th
