// The skin in effect: start-up from [Skin] SetSkin, the skin dialog, and what the skin reaches.
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QtTest>

#include "platform/IniFile.h"
#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"
#include "shell/SkinStore.h"
#include "shell/TForm1.h"
#include "shell/TForm2.h"
#include "shell/TForm5.h"
#include "support/FakeDesktop.h"
#include "support/Pixels.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

using testsupport::Contrast;
using testsupport::InkContrast;
using testsupport::ModeColour;
using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

void SkinRows() {
  QTest::addColumn<int>("skin");
  for (int i = 0; i < shell::SkinStore::Names().size(); ++i)
    QTest::newRow(qPrintable(shell::SkinStore::Names()[i])) << i;
}

// The program's windows with the stored skin `skin` in effect.
struct SkinnedWindows : testsupport::WindowFixture {
  explicit SkinnedWindows(int skin) { windows.form1->settings().bsSkinData1.SetSkinIndex(skin); }
};

// `w`'s rectangle in the coordinates of its window `top`.
QRect RectIn(const QWidget* w, const QWidget* top, const QRect& r) {
  return QRect(w->mapTo(top, r.topLeft()), r.size());
}

// Where a check or radio box draws its indicator, in the coordinates of `top`.
QRect IndicatorIn(const QAbstractButton* box, const QWidget* top) {
  QStyleOptionButton opt;
  opt.initFrom(box);
  const bool radio = qobject_cast<const QRadioButton*>(box) != nullptr;
  const QRect r =
      box->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, box);
  return RectIn(box, top, r);
}

// The background right of a box's caption, in the coordinates of `top`.
QColor BesideCaption(const QImage& grab, const QWidget* box, const QWidget* top) {
  return ModeColour(grab, RectIn(box, top, QRect(box->width() - 40, 2, 36, box->height() - 4)));
}

QString StoredSkin(const QString& settings) {
  return platform::IniFile(settings).ReadString("Skin", "SetSkin", "<none>");
}

}  // namespace

class TestSkins : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { qApp->setStyleSheet(QString()); }

  void startUpSkin_data() {
    QTest::addColumn<QString>("stored");  // "<missing>" leaves the key out
    QTest::addColumn<int>("inEffect");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("missing: repaired with 0") << "<missing>" << 0 << "0";
    QTest::newRow("empty") << "" << 0 << "0";
    QTest::newRow("Error") << "Error" << 0 << "0";
    QTest::newRow("1: the window's own") << "1" << 1 << "1";
    QTest::newRow("7") << "7" << 7 << "7";
    QTest::newRow("8 is ignored and kept") << "8" << 1 << "8";
    QTest::newRow("-1 is ignored and kept") << "-1" << 1 << "-1";
    QTest::newRow("a word is ignored and kept") << "blue" << 1 << "blue";
  }
  void startUpSkin() {
    QFETCH(QString, stored);
    QFETCH(int, inEffect);
    QFETCH(QString, storedAfter);
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    QByteArray file = "[OutPath]\nOutPath=" + paths.home().toUtf8() + "\n";
    if (stored != "<missing>") file += "[Skin]\nSetSkin=" + stored.toUtf8() + "\n";
    QVERIFY(WriteAll(paths.settingsFile(), file));
    shell::TForm1 form;
    QCOMPARE(form.settings().bsSkinData1.SkinIndex(), inEffect);
    QCOMPARE(qApp->styleSheet(), shell::SkinStore::StyleSheet(inEffect));
    QCOMPARE(StoredSkin(paths.settingsFile()), storedAfter);
  }

  void skinDialog_data() {
    QTest::addColumn<int>("answer");  // -1 = Cancel
    QTest::addColumn<int>("inEffect");
    QTest::newRow("OK on another skin") << 5 << 5;
    QTest::newRow("OK on the skin in effect") << 0 << 0;
    QTest::newRow("Cancel") << -1 << 0;
  }
  void skinDialog() {
    QFETCH(int, answer);
    QFETCH(int, inEffect);
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    QVERIFY(WriteAll(paths.settingsFile(), "[Skin]\nSetSkin=0\n"));
    shell::TForm1 form;
    dialogs.skinAnswers.push_back(answer);
    form.N23->trigger();
    QCOMPARE(dialogs.skinDialogStarts, QList<int>({0}));
    QCOMPARE(form.settings().bsSkinData1.SkinIndex(), inEffect);
    QCOMPARE(StoredSkin(paths.settingsFile()), QString::number(inEffect));
  }

  // After an ignored value the dialog, even cancelled, writes the skin in effect.
  void dialogRepairsAnIgnoredValue() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    QVERIFY(WriteAll(paths.settingsFile(), "[Skin]\nSetSkin=8\n"));
    shell::TForm1 form;
    dialogs.skinAnswers.push_back(-1);
    form.N23Click();
    QCOMPARE(StoredSkin(paths.settingsFile()), QString("1"));
  }

  // Every skin restyles the window; the category and preset lists keep their own look.
  void skinsChangeTheWindowButNotThePictureLists() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    shell::TForm1 form;
    form.show();
    const QImage lists0 = form.bsSkinOfficeComboBox1->grab().toImage();
    const QImage window0 = form.grab().toImage();
    QSet<QString> looks;
    for (int i = 0; i < shell::SkinStore::Names().size(); ++i) {
      QVERIFY(!shell::SkinStore::StyleSheet(i).isEmpty());
      form.settings().bsSkinData1.SetSkinIndex(i);
      QCOMPARE(form.bsSkinOfficeComboBox1->grab().toImage(), lists0);
      looks.insert(shell::SkinStore::StyleSheet(i));
    }
    QCOMPARE(looks.size(), shell::SkinStore::Names().size());
    form.settings().bsSkinData1.SetSkinIndex(2);
    QVERIFY(form.grab().toImage() != window0);
  }

  // Every option of the options dialog shows as one: the unchecked radio and check boxes draw
  // their indicator's outline, the checked ones their mark, in every skin.
  void optionIndicatorsShowInEverySkin_data() { SkinRows(); }
  void optionIndicatorsShowInEverySkin() {
    QFETCH(int, skin);
    SkinnedWindows f(skin);
    shell::TForm5& options = *f.windows.form5;
    options.show();
    const QImage page1 = options.grab().toImage();
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{
             options.bsSkinCheckRadioBox9, options.bsSkinCheckRadioBox12, options.bsSkinCheckRadioBox8}) {
      const QColor background = BesideCaption(page1, box, &options);
      const QRect indicator = IndicatorIn(box, &options);
      const int ink = testsupport::PixelsUnlike(page1, indicator, background, 90);
      QVERIFY2(ink >= 20, qPrintable(QString("%1: %2 pixels of its indicator show").arg(box->objectName()).arg(ink)));
      QVERIFY2(InkContrast(page1, indicator, background) >= 3.0, qPrintable(box->objectName()));
    }
    // A checked box looks unlike an unchecked one: its mark fills the middle.
    const QRect on = IndicatorIn(options.bsSkinCheckRadioBox12, &options);
    const QRect off = IndicatorIn(options.bsSkinCheckRadioBox9, &options);
    QVERIFY(page1.pixelColor(on.center()) != page1.pixelColor(off.center()));
    options.bsSkinCheckRadioBox8->setChecked(true);
    const QImage checked = options.grab().toImage();
    const QRect box8 = IndicatorIn(options.bsSkinCheckRadioBox8, &options);
    QVERIFY(testsupport::PixelsUnlike(checked, box8, page1.pixelColor(box8.center()), 90) >= 20);

    options.bsSkinPageControl1->setCurrentIndex(1);
    const QImage page2 = options.grab().toImage();
    for (QAbstractButton* box :
         std::initializer_list<QAbstractButton*>{options.bsSkinCheckRadioBox2, options.bsSkinCheckRadioBox4,
                                                 options.bsSkinCheckRadioBox5, options.bsSkinCheckRadioBox3}) {
      const QColor background = BesideCaption(page2, box, &options);
      QVERIFY2(testsupport::PixelsUnlike(page2, IndicatorIn(box, &options), background, 90) >= 20,
               qPrintable(box->objectName()));
    }
  }

  // An audio preset disables the four video lists: their text shows clearly weaker than the
  // enabled lists' text, in every skin.
  void disabledListsLookDisabled_data() { SkinRows(); }
  void disabledListsLookDisabled() {
    QFETCH(int, skin);
    SkinnedWindows f(skin);
    shell::TForm1& main = *f.windows.form1;
    main.show();
    main.bsSkinPageControl1->setCurrentIndex(1);
    QVERIFY(!main.bsSkinComboBox1->isEnabled());  // the first preset is an audio preset
    QVERIFY(main.bsSkinComboBox3->isEnabled());
    const QImage page = main.grab().toImage();
    auto textContrast = [&](const QWidget* list) {
      const QRect text = RectIn(list, &main, QRect(3, 3, list->width() * 2 / 3, list->height() - 6));
      return InkContrast(page, text, ModeColour(page, text));
    };
    const double enabled = textContrast(main.bsSkinComboBox3);
    for (const QWidget* list :
         {static_cast<const QWidget*>(main.bsSkinComboBox1), static_cast<const QWidget*>(main.bsSkinComboBox2),
          static_cast<const QWidget*>(main.bsSkinComboBox9), static_cast<const QWidget*>(main.bsSkinComboBox4)}) {
      const double disabled = textContrast(list);
      QVERIFY2(disabled <= enabled * 0.6,
               qPrintable(QString("%1: %2 against enabled %3").arg(list->objectName()).arg(disabled).arg(enabled)));
      QVERIFY2(disabled >= 1.5, qPrintable(list->objectName()));  // still readable
    }
    QVERIFY2(enabled >= 7.0, qPrintable(QString::number(enabled)));
  }

  // What the dark skin made hard to read: the preview buttons, the about box's links and the
  // empty-list picture stand out from what lies under them in every skin.
  void previewButtonsLinksAndEmptyListAreLegible_data() { SkinRows(); }
  void previewButtonsLinksAndEmptyListAreLegible() {
    QFETCH(int, skin);
    SkinnedWindows f(skin);
    shell::TForm1& main = *f.windows.form1;
    shell::TForm2& about = *f.windows.form2;
    main.show();
    const QImage window = main.grab().toImage();
    for (const QWidget* b :
         {static_cast<const QWidget*>(main.bsSkinButton13), static_cast<const QWidget*>(main.bsSkinButton14),
          static_cast<const QWidget*>(main.bsSkinButton15), static_cast<const QWidget*>(main.bsSkinButton16),
          static_cast<const QWidget*>(main.bsSkinButton22), static_cast<const QWidget*>(main.bsSkinButton23)}) {
      const QRect inside = RectIn(b, &main, b->rect().adjusted(2, 2, -2, -2));
      const double c = InkContrast(window, inside, ModeColour(window, inside));
      QVERIFY2(c >= 4.5, qPrintable(QString("%1: %2").arg(b->objectName()).arg(c)));
    }
    const QRect picture = RectIn(main.Image1, &main, main.Image1->rect());
    const QColor under = ModeColour(window, picture);
    QVERIFY2(InkContrast(window, picture, under) >= 4.5, "the empty-list picture's text");
    QVERIFY2(testsupport::PixelsUnlike(window, picture, under, 60) > 2000, "the empty-list picture shows");
    // The picture lies on the skin's own ground: dark in a dark skin, light in a light one.
    const QColor ground = ModeColour(window, RectIn(main.bsSkinPanel3, &main, QRect(60, 4, 150, 8)));
    QCOMPARE(testsupport::Luminance(under) < 0.2, testsupport::Luminance(ground) < 0.2);

    about.show();
    const QImage box = about.grab().toImage();
    for (const QLabel* link : {about.homePageLink, about.mailLink}) {
      const QRect r = RectIn(link, &about, link->rect());
      const double c = InkContrast(box, r, ModeColour(box, r));
      QVERIFY2(c >= 4.5, qPrintable(QString("%1: %2").arg(link->objectName()).arg(c)));
    }
  }

  // No two skins look alike: the header (menu bar and toolbar) or the window's body differ
  // clearly in colour between any two of them.
  void everySkinLooksItsOwn() {
    testsupport::WindowFixture f;
    shell::TForm1& main = *f.windows.form1;
    main.show();
    struct Look {
      QColor header, body;
    };
    QList<Look> looks;
    for (int i = 0; i < shell::SkinStore::Names().size(); ++i) {
      main.settings().bsSkinData1.SetSkinIndex(i);
      const QImage w = main.grab().toImage();
      looks << Look{testsupport::MeanColour(w, QRect(500, 2, 330, 95)),
                    ModeColour(w, RectIn(main.bsSkinPanel3, &main, QRect(60, 4, 150, 8)))};
    }
    auto distance = [](const QColor& a, const QColor& b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (int i = 0; i < looks.size(); ++i) {
      for (int j = i + 1; j < looks.size(); ++j) {
        const int d = std::max(distance(looks[i].header, looks[j].header), 2 * distance(looks[i].body, looks[j].body));
        QVERIFY2(d >= 50, qPrintable(QString("skins %1 and %2 differ by %3").arg(i).arg(j).arg(d)));
      }
    }
  }
};

QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
