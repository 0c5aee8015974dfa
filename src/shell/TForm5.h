#pragma once
// The options dialog "选项". Its controls are the options in effect for the whole run of
// the program (ConversionOptions): created once at start-up from section [Options] of
// option.ini, saved by OK, left in effect unsaved by Cancel. UI thread only.
#include <QDialog>
#include <functional>

#include "conversion/RunOptions.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace shell {

class TForm5 : public QDialog {
  Q_OBJECT
 public:
  // `onLivePreview` receives the live-preview box's state every time it is set, also at creation.
  explicit TForm5(std::function<void(bool)> onLivePreview, QWidget* parent = nullptr);

  // ConversionOptions, read from the controls.
  conversion::ThreadPriority threadPriority() const;
  // The number of simultaneous conversions: the thread list's text (1 when it is no number).
  int simultaneousConversions() const;
  bool livePreview() const;
  conversion::AfterDoneAction afterDoneAction() const;
  // True when an existing output file may be overwritten ("直接覆盖输出文件").
  bool overwriteOutput() const;

  // The dialog's procedures.
  void FormCreate();
  void Button1Click();        // reads [Options] into the controls, repairing the file
  bool Button2Click();        // writes the controls into [Options]; false when the write failed
  void bsSkinButton6Click();  // OK
  void bsSkinButton1Click();  // Cancel
  void bsSkinCheckRadioBox8Click();

  // Sets the live-preview box and tells the engine, even when the state does not change.
  void setLivePreview(bool on);

  // Controls; each has its field name as object name, by which tests find it.
  QTabWidget* bsSkinPageControl1;
  QWidget* bsSkinTabSheet1;
  QWidget* bsSkinTabSheet2;
  QGroupBox* bsSkinPanel4;
  QRadioButton* bsSkinCheckRadioBox9;
  QRadioButton* bsSkinCheckRadioBox10;
  QRadioButton* bsSkinCheckRadioBox11;
  QRadioButton* bsSkinCheckRadioBox12;
  QGroupBox* bsSkinPanel2;
  QComboBox* bsSkinComboBox2;
  QCheckBox* bsSkinCheckRadioBox8;
  QCheckBox* bsSkinCheckRadioBox7;
  QGroupBox* bsSkinPanel3;
  QRadioButton* bsSkinCheckRadioBox1;
  QRadioButton* bsSkinCheckRadioBox2;
  QRadioButton* bsSkinCheckRadioBox4;
  QRadioButton* bsSkinCheckRadioBox5;
  QGroupBox* bsSkinPanel1;
  QRadioButton* bsSkinCheckRadioBox3;
  QRadioButton* bsSkinCheckRadioBox6;
  QPushButton* bsSkinButton6;
  QPushButton* bsSkinButton1;

 private:
  void buildControls();
  void setDefaults();
  std::function<void(bool)> onLivePreview_;
};

}  // namespace shell
