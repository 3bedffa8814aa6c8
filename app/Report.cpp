/*
 * Turns the results of one estimate into a report, saved as HTML or PDF by the file name's suffix.
 * ReportHtml builds the same page for both, section by section, through the Html helper. The two
 * formats differ in the callback that stores each chart and returns the source text for its image
 * tag. Bootstrap results, the comparison and the offered fit are optional and add their parts when
 * present.
 */
#include "app/Report.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include "analysis/Notices.h"
#include "analysis/Summary.h"
#include "analysis/SummaryIntervals.h"
#include "app/ReportCharts.h"
#include "text/NumberText.h"

namespace ostrevy {

namespace {

// The charts' size in pixels: printed about 17 cm wide.
const QSize kFitChartSize(1400, 1300);
const QSize kProbabilityChartSize(1400, 640);

QString Esc(const QString& text) { return text.toHtmlEscaped(); }
QString Esc(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }
QString Number(extended value) { return QString::fromStdString(SummaryValueText(value)); }
// Seven significant digits, for the comparison's wide table (the CSV export
// keeps every digit).
QString Short(extended value) { return QString::number(static_cast<double>(value), 'g', 7); }

// Collects the page in one string, in call order. Headings, paragraphs and table texts are escaped
// here, so callers pass plain text; escaping beforehand would show the entities in the report.
class Html {
 public:
  void Heading(const QString& text) { out_ += QStringLiteral("<h2>") + Esc(text) + QStringLiteral("</h2>\n"); }
  void Paragraph(const QString& text) { out_ += QStringLiteral("<p>") + Esc(text) + QStringLiteral("</p>\n"); }
  // Cells are written as given, without a check against the headers, so each row must have as many
  // cells as there are headers, in the same order.
  void Table(const QStringList& headers, const std::vector<QStringList>& rows, bool fullWidth = false) {
    out_ += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"%1>\n<tr>")
                .arg(fullWidth ? QStringLiteral(" width=\"100%\"") : QString());
    for (const QString& h : headers) out_ += QStringLiteral("<th>") + Esc(h) + QStringLiteral("</th>");
    out_ += QStringLiteral("</tr>\n");
    for (const QStringList& row : rows) {
      out_ += QStringLiteral("<tr>");
      for (const QString& cell : row) out_ += QStringLiteral("<td>") + Esc(cell) + QStringLiteral("</td>");
      out_ += QStringLiteral("</tr>\n");
    }
    out_ += QStringLiteral("</table>\n");
  }
  // The source goes in unescaped, so the callback must return text that can stand inside a quoted
  // attribute, as a data URL or a plain file name can.
  void Image(const QString& src, const QString& alt, int width) {
    out_ += QStringLiteral("<p><img src=\"%1\" alt=\"%2\" width=\"%3\" /></p>\n").arg(src, Esc(alt)).arg(width);
  }
  // Adds markup unchanged; text of outside origin must go through Esc first.
  void Raw(const QString& html) { out_ += html; }
  const QString& Text() const { return out_; }

 private:
  QString out_;
};

// Gives the first and last values as the range, so the sample must be ascending.
QString SampleText(const std::vector<extended>& sample) {
  if (sample.empty()) return QStringLiteral("no values");
  return QStringLiteral("%1 values from %2 to %3").arg(sample.size()).arg(Number(sample.front()), Number(sample.back()));
}

// Builds one table from up to three sources: the fit, its bootstrap intervals and the offered fit.
// Their rows are matched by index alone, so all three must use the same probabilities and the same
// tail point, with the tail rows after the others.
void Summary(Html& html, const ReportInput& in) {
  std::vector<SummaryRow> rows = SummaryRows(Summarize(in.Fit, in.Probabilities));
  if (in.TailX) {
    for (SummaryRow& r : TailRows(in.Fit, *in.TailX)) rows.push_back(std::move(r));
  }
  std::optional<std::vector<SummaryRow>> best;
  if (in.Offered) {
    best = SummaryRows(Summarize(in.Offered->Fit, in.Probabilities));
    if (in.TailX) {
      for (SummaryRow& r : TailRows(in.Offered->Fit, *in.TailX)) best->push_back(std::move(r));
    }
  }
  std::optional<std::vector<std::optional<Interval>>> intervals;
  // With no fitted replicate there is nothing to take percentiles from, so the two interval
  // columns are left out altogether.
  if (in.Bootstrap && !in.Bootstrap->Fits.empty()) {
    intervals = SummaryIntervals(in.Bootstrap->Fits, in.Probabilities, in.TailX, in.Bootstrap->Options.Level);
  }
  QStringList headers{QStringLiteral("Quantity"), QStringLiteral("Fit")};
  if (intervals) {
    // Four significant digits keep a level such as 0.995 as "99.5", while 0.95 gives "95".
    const QString level = QString::number(static_cast<double>(in.Bootstrap->Options.Level * 100), 'g', 4);
    headers << QStringLiteral("%1 % low").arg(level) << QStringLiteral("%1 % high").arg(level);
  }
  if (best) headers << (in.Offered->Regular ? QStringLiteral("Best regular fit") : QStringLiteral("Best fit"));
  std::vector<QStringList> cells;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QString label = QString::fromStdString(rows[i].Label);
    // The generic x in a tail label gives way to the actual tail point, so the row can be read on
    // its own.
    if (in.TailX) label.replace(QLatin1String(" x)"), QStringLiteral(" %1)").arg(Number(*in.TailX)));
    QStringList row{label, rows[i].Value ? Number(*rows[i].Value) : QStringLiteral("none")};
    // The cells are appended in the order of the headers above: low and high, then the offered
    // fit. A missing interval leaves blank cells, while a quantity without a value reads "none".
    if (intervals) {
      const auto& iv = (*intervals)[i];
      row << (iv ? Number(iv->Low) : QString()) << (iv ? Number(iv->High) : QString());
    }
    if (best) row << ((*best)[i].Value ? Number(*(*best)[i].Value) : QStringLiteral("none"));
    cells.push_back(row);
  }
  html.Heading(QStringLiteral("Summary"));
  html.Table(headers, cells);
  if (intervals) {
    html.Paragraph(QStringLiteral("Intervals: percentile intervals over the %1 fitted replicates of the bootstrap below.")
                       .arg(in.Bootstrap->Fits.size()));
  }
}

// Prints the run's settings first, then warnings and notes, then the table, so that the reader
// meets the reservations before the numbers. The seed and replicate count are those stored with
// the result.
void Bootstrap(Html& html, const BootstrapResult& r) {
  html.Heading(QStringLiteral("Bootstrap intervals"));
  html.Paragraph(QStringLiteral("%1 of %2 replicates fitted (%3 bootstrap, %4 % level, seed %5).")
                     .arg(r.Done)
                     .arg(r.Options.Replicates)
                     .arg(r.Options.Kind == BootstrapKind::Parametric ? QStringLiteral("parametric")
                                                                     : QStringLiteral("nonparametric"))
                     .arg(QString::number(static_cast<double>(r.Options.Level * 100), 'g', 4))
                     .arg(r.Options.Seed));
  // What the window's Uncertainty page says above its table.
  if (const std::string warning = FailedReplicatesWarning(r); !warning.empty()) {
    html.Paragraph(QStringLiteral("Warning: %1.").arg(QString::fromStdString(warning)));
  }
  for (const ParameterInterval& p : r.Parameters) {
    // When many replicates failed, the first note of each quantity is skipped and the rest are
    // printed, so the order of Notes matters: a quantity with a single note then prints none.
    for (std::size_t i = r.ManyFailed() ? 1 : 0; i < p.Notes.size(); ++i) {
      html.Paragraph(QStringLiteral("%1: %2.").arg(QString::fromUtf8(ResultLabel(p.Field)), QString::fromStdString(p.Notes[i])));
    }
  }
  if (const std::string note = SupportBoundIntervalNote(r.Choice); !note.empty()) {
    html.Paragraph(QString::fromStdString(note) + QLatin1Char('.'));
  }
  std::vector<QStringList> rows;
  // Takes an optional so that a missing value becomes an empty cell. The percentile and BCa
  // intervals are unwrapped into optionals below for the same reason, as either can be absent
  // without the other.
  const auto text = [](const std::optional<extended>& v) { return v ? QString::fromStdString(FormatFixed(*v, 0, 8)) : QString(); };
  for (const ParameterInterval& p : r.Parameters) {
    rows.push_back({QString::fromUtf8(ResultLabel(p.Field)), text(p.Estimate), text(p.StdError),
                    text(p.Percentile ? std::optional<extended>(p.Percentile->Low) : std::nullopt),
                    text(p.Percentile ? std::optional<extended>(p.Percentile->High) : std::nullopt),
                    text(p.BCa ? std::optional<extended>(p.BCa->Low) : std::nullopt),
                    text(p.BCa ? std::optional<extended>(p.BCa->High) : std::nullopt)});
  }
  html.Table({QStringLiteral("Quantity"), QStringLiteral("Estimate"), QStringLiteral("Std. error"),
              QStringLiteral("Percentile low"), QStringLiteral("Percentile high"), QStringLiteral("BCa low"),
              QStringLiteral("BCa high")},
             rows);
}

// The comparison turned on its side: one column per model in rank order and
// one row per quantity, so that six models fit the printed page's width.
void Comparison_(Html& html, const Comparison& c) {
  html.Heading(QStringLiteral("Model comparison"));
  html.Paragraph(QStringLiteral("All six model choices fitted to the %1 values from the same starting solution, "
                                "best first by AIC. Each model is ranked by its best (regular) fit; "
                                "loglik is its described search's.")
                     .arg(c.SampleSize));
  QStringList headers{QStringLiteral("Quantity")};
  for (const ComparisonRow& r : c.Rows) headers << QString::fromUtf8(ModelChoiceTitle(r.Choice));
  std::vector<QStringList> rows;
  QStringList status{QStringLiteral("status")}, k{QStringLiteral("k")};
  // Status and k are filled for every model, ranked or not, so a model that could not be ranked
  // still shows why its other cells are blank.
  for (const ComparisonRow& r : c.Rows) {
    status << QString::fromUtf8(r.StatusName());
    k << QString::number(r.K);
  }
  rows.push_back(status);
  rows.push_back(k);
  // Turns each comparison column into a table row, walking c.Rows in the order of the headers so
  // that the cells stay under their models. Value() is called only for ranked models and, for
  // p-values, only where PValues is present.
  const auto addColumns = [&](std::span<const ComparisonColumn> columns, bool pValues) {
    for (const ComparisonColumn& col : columns) {
      QStringList row{QString::fromUtf8(col.Name)};
      bool any = false;
      for (const ComparisonRow& r : c.Rows) {
        const auto v = r.Ranked() && (!pValues || r.PValues) ? col.Value(r) : std::nullopt;
        any = any || v.has_value();
        row << (v ? Short(*v) : QString());
      }
      // A p-value row without a single value is dropped, so a comparison without p-values has no
      // empty block at its end. The other rows stay even when blank.
      if (any || !pValues) rows.push_back(row);
    }
  };
  addColumns(ComparisonValueColumns(), false);
  addColumns(ComparisonPValueColumns(), true);
  html.Table(headers, rows, true);
  // Messages get a table of their own, as they are too long for the narrow model columns; it is
  // left out when no model has one.
  std::vector<QStringList> messages;
  for (const ComparisonRow& r : c.Rows) {
    const std::string message = r.Message();
    if (!message.empty()) messages.push_back({QString::fromUtf8(ModelChoiceTitle(r.Choice)), QString::fromStdString(message)});
  }
  if (!messages.empty()) html.Table({QStringLiteral("Model"), QStringLiteral("Message")}, messages, true);
}

}  // namespace

// The callback receives a file name and the drawn picture, and returns the text for the image's
// source. It runs while the page is being built, so whatever it stores is in place when this
// returns.
QString ReportHtml(const ReportInput& in, const std::function<QString(const QString&, const QImage&)>& image) {
  Html html;
  html.Raw(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\" />\n<title>%1</title>\n"
                          "<style>body { font-family: 'DejaVu Sans', sans-serif; font-size: 10pt; } "
                          "table { border-collapse: collapse; } th { background: #e8eef6; text-align: left; } "
                          "td, th { padding: 2px 6px; }</style>\n</head>\n<body>\n")
               .arg(Esc(QStringLiteral("Ostrevy fit report - ") + QFileInfo(in.DataFile).fileName())));
  html.Raw(QStringLiteral("<h1>Ostrevy fit report</h1>\n"));
  html.Paragraph(QStringLiteral("Written by Ostrevy %1 on %2.")
                     .arg(in.Version, in.When.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));

  html.Heading(QStringLiteral("Data"));
  // The sample has a file name only when it was read from a file; otherwise the row says "(none)".
  // The Origin row appears only when there is text for it.
  std::vector<QStringList> data = {{QStringLiteral("File"), in.DataFile.isEmpty() ? QStringLiteral("(none)") : in.DataFile},
                                   {QStringLiteral("Sample"), SampleText(in.Sample)}};
  if (!in.Origin.isEmpty()) data.push_back({QStringLiteral("Origin"), in.Origin});
  html.Table({QStringLiteral("Item"), QStringLiteral("Value")}, data);

  html.Heading(QStringLiteral("Model and starting solution"));
  // The start values are the texts as given, not numbers formatted again, so the report repeats
  // the exact input. A triangular model has no row for n.
  std::vector<QStringList> start = {{QStringLiteral("Model"), QString::fromUtf8(ModelChoiceTitle(in.Model))},
                                    {QStringLiteral("a"), QString::fromStdString(in.Start.A)},
                                    {QStringLiteral("m"), QString::fromStdString(in.Start.M)},
                                    {QStringLiteral("b"), QString::fromStdString(in.Start.B)}};
  if (!IsTriangular(in.Model)) start.push_back({QStringLiteral("n"), QString::fromStdString(in.Start.N)});
  html.Table({QStringLiteral("Item"), QStringLiteral("Value")}, start);

  html.Heading(QStringLiteral("Estimate"));
  std::vector<QStringList> fields;
  for (int i = 0; i < kResultFieldCount; ++i) {
    // The field texts are those of the estimate itself, so the report cannot differ from them by
    // rounding; trimming removes padding that means nothing in a table.
    fields.push_back({QString::fromUtf8(ResultLabel(i)), QString::fromStdString(in.FieldTexts[static_cast<std::size_t>(i)]).trimmed()});
  }
  html.Table({QStringLiteral("Field"), QStringLiteral("Text")}, fields);

  html.Heading(QStringLiteral("Notices"));
  if (in.Notices.empty()) {
    html.Paragraph(QStringLiteral("None."));
  } else {
    html.Raw(QStringLiteral("<ul>\n"));
    // Raw does not escape, so each notice is escaped here.
    for (const std::string& n : in.Notices) html.Raw(QStringLiteral("<li>") + Esc(n) + QStringLiteral("</li>\n"));
    html.Raw(QStringLiteral("</ul>\n"));
  }

  Summary(html, in);

  html.Heading(QStringLiteral("Charts"));
  // The fitted curve comes first and the offered one second, under the same name as its column in
  // the summary table.
  std::vector<ReportCurve> curves = {{QStringLiteral("Fitted"), in.Fit}};
  if (in.Offered) {
    curves.push_back({in.Offered->Regular ? QStringLiteral("Best regular fit") : QStringLiteral("Best fit"), in.Offered->Fit});
  }
  const QString title = QStringLiteral("%1: log-likelihood %2")
                            .arg(QString::fromUtf8(ModelChoiceTitle(in.Model)),
                                 QString::fromStdString(in.FieldTexts[kFieldLogLik]).trimmed());
  // The picture is 1400 pixels wide but shown at 640, which keeps it sharp in print. At 96 pixels
  // to the inch 640 is about 16.9 cm, within the 18 cm between the PDF's side margins.
  html.Image(image(QStringLiteral("fit.png"), DrawFitCharts(in.Sample, curves, title, kFitChartSize)),
             QStringLiteral("Fit: histogram and density, distribution functions"), 640);
  html.Image(image(QStringLiteral("pp-qq.png"), DrawProbabilityCharts(in.Sample, in.Fit, kProbabilityChartSize)),
             QStringLiteral("P-P and Q-Q plots"), 640);

  if (in.Bootstrap) Bootstrap(html, *in.Bootstrap);
  if (in.Compare) Comparison_(html, *in.Compare);
  html.Raw(QStringLiteral("</body>\n</html>\n"));
  return html.Text();
}

// Returns an empty string on success and otherwise the reason to show the user. The suffix is
// compared in lower case, so "Fit.HTML" is accepted too.
QString WriteReport(const ReportInput& input, const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) {
    // Each chart is encoded as PNG in memory and embedded as a data URL, so the HTML report is a
    // single file that can be moved without its pictures.
    const QString html = ReportHtml(input, [](const QString&, const QImage& image) {
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    });
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return file.errorString();
    const QByteArray bytes = html.toUtf8();
    // QFile buffers its output, so a full disk may show up only at the flush; both the byte count
    // and the flush must succeed.
    if (file.write(bytes) != bytes.size() || !file.flush()) return file.errorString();
    return QString();
  }
  // Any other suffix, or none, is refused before a file is touched.
  if (suffix != QLatin1String("pdf")) return QStringLiteral("a report is written as .pdf or .html");

  QTextDocument document;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(9);
  document.setDefaultFont(font);
  // Registers the picture under the name that the image tag uses. ReportHtml has made all these
  // calls by the time it returns, so setHtml below can resolve both names.
  const QString html = ReportHtml(input, [&document](const QString& name, const QImage& image) {
    document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    return name;
  });
  document.setHtml(html);
  // A trial opening gets the system's reason for a file that cannot be written. It also empties an
  // existing file, which the size test at the end relies on: an older report's bytes cannot pass
  // for a new one.
  if (!QFile(fileName).open(QIODevice::WriteOnly)) {
    // The object of the trial is already gone, so a second one repeats the opening to obtain the
    // error text.
    QFile probe(fileName);
    probe.open(QIODevice::WriteOnly);
    return probe.errorString();
  }
  QPdfWriter pdf(fileName);
  pdf.setTitle(QStringLiteral("Ostrevy fit report"));
  pdf.setCreator(QStringLiteral("Ostrevy ") + input.Version);
  pdf.setPageSize(QPageSize(QPageSize::A4));
  // On A4 these margins leave 180 by 267 mm, about 680 by 1009 document pixels. Page size and
  // margins must be set before the printable area is read below.
  pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  // The page's printable area as the document's page: without it printing
  // adds margins of its own, and the wide tables wrap in a narrow column.
  // Its size is in the document's own pixels, 96 to the inch.
  document.setPageSize(pdf.pageLayout().paintRect(QPageLayout::Inch).size() * 96.0);
  document.print(&pdf);
  // Printing returns no result, so success is judged by whether the file has any content.
  return QFileInfo(fileName).size() > 0 ? QString() : QStringLiteral("the PDF could not be written");
}

}  // namespace ostrevy
