#include "app/utils/app_texts_styles.h"
#include "app/data/config/theme_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QStringList>

#ifdef VARNEL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

QFont TextStyle::font() const {
  QFont f(family);
  f.setPixelSize(size);
  f.setWeight(QFont::Weight(weight));
  return f;
}

QString TextStyle::css() const {
  // The line height in pixels, as a fixed height: rich text spaces its lines size x height apart,
  // as the style means, not a multiple of the font's own line spacing.
  QString out = QStringLiteral(
                    "font-family: '%1'; font-size: %2px; font-weight: %3; line-height: %4px; "
                    "-qt-line-height-type: fixed;")
                    .arg(family)
                    .arg(size)
                    .arg(weight)
                    .arg(qRound(size * height));
  if (color) out += QStringLiteral(" color: %1;").arg(color->name(QColor::HexArgb));
  return out;
}

TextStyle AppTextStyles::style8400Sans() { return {kWorkSans, 8, 400, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style8700Sans() { return {kWorkSans, 8, 700, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style10400Sans() { return {kWorkSans, 10, 400, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style10500Sans() { return {kWorkSans, 10, 500, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style10600Sans() { return {kWorkSans, 10, 600, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style10700Sans() { return {kWorkSans, 10, 700, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style11400Sans() { return {kWorkSans, 11, 400, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style12400Sans() { return {kWorkSans, 12, 400, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style12500Sans() { return {kWorkSans, 12, 500, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style12600Sans() { return {kWorkSans, 12, 600, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style12700SansForButton() { return {kWorkSans, 12, 700, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style12700SansGreen() { return {kWorkSans, 12, 700, 1.5, appTheme().positiveText}; }
TextStyle AppTextStyles::style12700SansOrange() { return {kWorkSans, 12, 700, 1.5, appTheme().warningText}; }
TextStyle AppTextStyles::style13400Sans() { return {kWorkSans, 13, 400, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style13500Sans() { return {kWorkSans, 13, 500, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style14400Sans() { return {kWorkSans, 14, 400, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style14400BlackSans() { return {kWorkSans, 14, 400, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style14500Sans() { return {kWorkSans, 14, 500, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style14500Noto() { return {kNotoSans, 14, 500, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style14600Sans() { return {kWorkSans, 14, 600, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style14600DarkBlueSans() { return {kWorkSans, 14, 600, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style14700SansGreen() { return {kWorkSans, 14, 700, 1.5, appTheme().positiveText}; }
TextStyle AppTextStyles::style14700SansOrange() { return {kWorkSans, 14, 700, 1.0, appTheme().warningText}; }
TextStyle AppTextStyles::style15400Roboto() { return {kWorkSans, 15, 400, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style15700SansForChatScreen() { return {kWorkSans, 15, 700, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style16400Sans() { return {kWorkSans, 16, 400, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style16400SansBold() { return {kWorkSans, 16, 700, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style16500Sans() { return {kWorkSans, 16, 500, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style16600Sans() { return {kWorkSans, 16, 600, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style16700Sans() { return {kWorkSans, 16, 700, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style17500Sans() { return {kWorkSans, 17, 500, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style17700SansForButton() { return {kWorkSans, 17, 700, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style18400Sans() { return {kWorkSans, 18, 400, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style18500TextFieldSans() { return {kWorkSans, 18, 500, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style18600Sans() { return {kWorkSans, 18, 600, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style20500Sans() { return {kWorkSans, 20, 500, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style20600Sans() { return {kWorkSans, 20, 600, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style20700Sans() { return {kWorkSans, 20, 700, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style22600Sans() { return {kWorkSans, 22, 600, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style24500Sans() { return {kWorkSans, 24, 500, 1.5, std::nullopt}; }
TextStyle AppTextStyles::style24700Sans() { return {kWorkSans, 24, 700, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style32700Sans() { return {kWorkSans, 32, 700, 1.0, std::nullopt}; }
TextStyle AppTextStyles::style40600Sans() { return {kWorkSans, 40, 600, 1.0, std::nullopt}; }

namespace {
#ifdef VARNEL_HAVE_FONTCONFIG
// Makes the folder one of fontconfig's own font folders, listed with the system's when Qt fills its
// font database: fontconfig keeps what it learnt of the files in its cache, so a later start reads
// one cache file instead of every font file. A folder of the configuration, not application fonts:
// those are dropped whenever Qt's font database is invalidated. The families of the folder's fonts;
// empty when fontconfig took none.
QStringList addFolderToFontconfig(const QString& folder) {
  const QByteArray path = QFile::encodeName(QDir(folder).absolutePath());
  QString dir = QString::fromUtf8(path).toHtmlEscaped();
  const QByteArray snippet = "<?xml version=\"1.0\"?><fontconfig><dir>" + dir.toUtf8() + "</dir></fontconfig>";
  FcConfig* config = FcInitLoadConfig();
  if (!config) return {};
  QStringList families;
  if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(snippet.constData()), FcTrue) &&
      FcConfigBuildFonts(config)) {
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcChar8* file = nullptr;
      FcChar8* family = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
          !QByteArray(reinterpret_cast<const char*>(file)).startsWith(path + '/'))
        continue;
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
        families << QString::fromUtf8(reinterpret_cast<const char*>(family));
    }
    if (!families.isEmpty() && !FcConfigSetCurrent(config)) families.clear();
  }
  FcConfigDestroy(config);  // the current configuration keeps its own reference
  return families;
}
#endif

// Every file through Qt, which reads each one now.
QStringList addFilesToQt(const QFileInfoList& files) {
  QStringList families;
  for (const auto& fi : files) {
    int id = QFontDatabase::addApplicationFont(fi.absoluteFilePath());
    if (id >= 0) families << QFontDatabase::applicationFontFamilies(id);
  }
  return families;
}
}  // namespace

QStringList AppTextStyles::registerFonts() {
  // Once per process: the fonts stay registered.
  static QStringList registered;
  if (!registered.isEmpty()) return registered;
  QStringList families;
  QStringList dirs{QCoreApplication::applicationDirPath() + "/data/fonts",
                   QCoreApplication::applicationDirPath() + "/../bin/data/fonts",
                   QCoreApplication::applicationDirPath() + "/../fonts"};
  QString extra = qEnvironmentVariable("VARNEL_FONT_DIR");
  if (!extra.isEmpty()) dirs.prepend(extra);
  for (const QString& d : dirs) {
    QDir dir(d);
    const auto files = dir.entryInfoList({"*.woff2", "*.ttf", "*.otf"}, QDir::Files);
    if (files.isEmpty()) continue;
#ifdef VARNEL_HAVE_FONTCONFIG
    // Qt sees what fontconfig was given only if it has not filled its font database yet (it
    // fills it at the first text it lays out); otherwise the files go through Qt after all.
    families = addFolderToFontconfig(d);
    if (families.isEmpty() || !QFontDatabase::hasFamily(families.first())) families = addFilesToQt(files);
#else
    families = addFilesToQt(files);
#endif
    break;
  }
  families.removeDuplicates();
  // The themes name "ProductSans"; it is drawn with Work Sans.
  QFont::insertSubstitution(QStringLiteral("ProductSans"), kWorkSans);
  registered = families;
  return families;
}
