/*
 * Builds the 设置 dialog as a QDialog that deletes itself when closed. Its fields start from the
 * Settings object's current values, and their placeholders show the defaults. OK runs Take. Take
 * reads every field and checks the five text values with SettingProblem in form order. It either
 * shows the first problem inline or hands the whole set to Settings::Change and then to the
 * changed hook. The clear-browsing-data button exists only when its hook is given, and it reports
 * what it removed in the same problem line. The Settings reference is held for the dialog's whole
 * life.
 */
#include "shell/settings/settings_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <utility>

#include "shell/settings/search_host.h"
#include "shell/settings/settings.h"

namespace veltrano {
namespace {

using namespace Qt::StringLiterals;

const QString kTitle = u"设置"_s;
const QString kSearchHostLabel = u"搜索网站(&S)："_s;
const QString kAria2RpcLabel = u"aria2 RPC 地址(&R)："_s;
const QString kAria2SecretLabel = u"aria2 密钥(&K)："_s;
const QString kDownloadFolderLabel = u"下载文件夹(&D)："_s;
const QString kProxyLabel = u"代理(&P)："_s;
const QString kProxyPlaceholder = u"空：按环境变量 http_proxy 等；浏览器在下次启动时换用"_s;
const QString kBrowseCaption = u"浏览(&B)…"_s;
const QString kOwnAria2Placeholder = u"空：由本程序启动 aria2c"_s;
const QString kNotSaved = u"设置已生效，但未能写入 %1。"_s;
const QString kKeepBrowsingDataCaption = u"保存浏览数据(&B)：登录、最近的转换和发送记录在重启后仍在"_s;
const QString kKeepBrowsingDataTip =
    u"浏览器的 Cookie 和网站存储在下次启动时改为保存到磁盘；最近的转换和发送记录立即开始保存"_s;
const QString kClearBrowsingDataCaption = u"清除浏览数据(&E)"_s;
const QString kFollowIntervalLabel = u"关注检查间隔(&I)："_s;
const QString kFollowIntervalSuffix = u" 小时"_s;
const QString kFollowIntervalNever = u"从不"_s;
constexpr int kFieldWidth = 360;

// Makes one line edit owned by `parent`, with an objectName that tests and accessibility tools
// look up. The placeholder is shown greyed only while the text is empty, which is how a field
// shows its default.
QLineEdit* Field(const char* name, const QString& value, const QString& placeholder,
                 QWidget* parent) {
  auto* field = new QLineEdit(value, parent);
  field->setObjectName(QString::fromUtf8(name));
  field->setPlaceholderText(placeholder);
  field->setMinimumWidth(kFieldWidth);
  return field;
}

// Reads the values once, when it is built; Take starts again from settings_.values() when OK is
// pressed.
class SettingsDialog : public QDialog {
 public:
  SettingsDialog(QWidget* parent, Settings& settings, SettingsHooks hooks)
      : QDialog(parent), settings_(settings), hooks_(std::move(hooks)) {
    setObjectName(QString::fromUtf8(kSettingsDialogName));
    setWindowTitle(kTitle);
    // With this attribute the dialog is deleted once OK or Cancel closes it, so OpenSettingsDialog
    // can create it with new and keep no pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    const SettingsValues& values = settings.values();
    // The placeholder is the build setting kSearchHost; when that is empty, the field shows no
    // hint.
    search_host_ =
        Field(kSearchHostFieldName, values.search_host, QString::fromLatin1(kSearchHost), this);
    aria2_rpc_ = Field(kAria2RpcFieldName, values.aria2_rpc, kOwnAria2Placeholder, this);
    aria2_secret_ = Field(kAria2SecretFieldName, values.aria2_secret, {}, this);
    // The secret shows as dots, except while it is being edited.
    aria2_secret_->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    download_folder_ =
        Field(kDownloadFolderFieldName, values.download_folder,
              QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), this);
    proxy_ = Field(kProxyFieldName, values.proxy, kProxyPlaceholder, this);
    auto* browse = new QPushButton(kBrowseCaption, this);
    connect(browse, &QPushButton::clicked, this, [this] {
      // The file dialog starts in the effective folder, which is the set one or the user's
      // download folder, not in the field's unsaved text. Cancelling returns an empty string and
      // leaves the field unchanged.
      const QString folder =
          QFileDialog::getExistingDirectory(this, kTitle, settings_.DownloadFolder());
      if (!folder.isEmpty()) download_folder_->setText(folder);
    });
    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(download_folder_);
    folder_row->addWidget(browse);

    auto* form = new QFormLayout;
    form->addRow(kSearchHostLabel, search_host_);
    form->addRow(kAria2RpcLabel, aria2_rpc_);
    form->addRow(kAria2SecretLabel, aria2_secret_);
    // A row whose field is a layout gets a label without a buddy, so its key would not work.
    auto* folder_label = new QLabel(kDownloadFolderLabel, this);
    folder_label->setBuddy(download_folder_);
    form->addRow(folder_label, folder_row);
    form->addRow(kProxyLabel, proxy_);
    AddFollowingRows(*form, values);
    // The problem line is plain text, so markup inside a message is shown literally. It stays
    // hidden until a check fails or the clear button reports.
    problem_ = new QLabel(this);
    problem_->setObjectName(QString::fromUtf8(kSettingsProblemName));
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes through Take instead of accept, so a malformed value keeps the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::Take);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
  }

 private:
  // 保存浏览数据 with 清除浏览数据 beside it, and the hours between checks of followed pages.
  void AddFollowingRows(QFormLayout& form, const SettingsValues& values) {
    keep_browsing_data_ = new QCheckBox(kKeepBrowsingDataCaption, this);
    keep_browsing_data_->setObjectName(QString::fromUtf8(kKeepBrowsingDataName));
    keep_browsing_data_->setToolTip(kKeepBrowsingDataTip);
    keep_browsing_data_->setChecked(values.keep_browsing_data);
    auto* keep_row = new QHBoxLayout;
    keep_row->addWidget(keep_browsing_data_);
    // Without the hook, no clear button is made.
    if (hooks_.clear_browsing_data) {
      auto* clear = new QPushButton(kClearBrowsingDataCaption, this);
      clear->setObjectName(QString::fromUtf8(kClearBrowsingDataName));
      connect(clear, &QPushButton::clicked, this, [this] {
        // Shows the hook's report in the problem line. It neither closes the dialog nor changes
        // the settings.
        problem_->setText(hooks_.clear_browsing_data());
        problem_->show();
      });
      keep_row->addWidget(clear);
    }
    form.addRow(keep_row);
    follow_interval_ = new QSpinBox(this);
    follow_interval_->setObjectName(QString::fromUtf8(kFollowIntervalName));
    // 0 shows as 从不 through the special-value text. The top is kMaxFollowIntervalHours, which is
    // 8760.
    follow_interval_->setRange(0, kMaxFollowIntervalHours);
    follow_interval_->setSuffix(kFollowIntervalSuffix);
    follow_interval_->setSpecialValueText(kFollowIntervalNever);
    follow_interval_->setValue(values.follow_interval_hours);
    form.addRow(kFollowIntervalLabel, follow_interval_);
  }

  void Take() {
    // Starts from the current values, so a value the dialog has no field for, such as
    // ask_on_close, is kept as it is.
    SettingsValues values = settings_.values();
    values.search_host = search_host_->text().trimmed();
    values.aria2_rpc = aria2_rpc_->text().trimmed();
    // The secret is not trimmed, so spaces at either end stay part of the token.
    values.aria2_secret = aria2_secret_->text();
    values.download_folder = download_folder_->text().trimmed();
    values.proxy = proxy_->text().trimmed();
    values.keep_browsing_data = keep_browsing_data_->isChecked();
    values.follow_interval_hours = follow_interval_->value();
    // Each check refers into `values`, which outlives the loop. Only the five text values are
    // checked: the check box and the range-bound spin box cannot hold a malformed one.
    const struct {
      const char* key;
      const QString& value;
      QLineEdit* field;
    } checks[] = {{kSearchHostKey, values.search_host, search_host_},
                  {kAria2RpcKey, values.aria2_rpc, aria2_rpc_},
                  {kAria2SecretKey, values.aria2_secret, aria2_secret_},
                  {kDownloadFolderKey, values.download_folder, download_folder_},
                  {kProxyKey, values.proxy, proxy_}};
    // Stops at the first problem in form order. For example, with both a bad RPC address and a bad
    // proxy, only the RPC message is shown, and focus goes to that field.
    for (const auto& check : checks) {
      const QString problem = SettingProblem(check.key, check.value);
      if (problem.isEmpty()) continue;
      problem_->setText(problem);
      problem_->show();
      check.field->setFocus();
      return;
    }
    // Change takes the values even when writing fails. The warning only says the file was not
    // updated, and the dialog still closes.
    if (!settings_.Change(values)) {
      QMessageBox::warning(this, kTitle, kNotSaved.arg(SettingsFilePath()));
    }
    if (hooks_.changed) hooks_.changed();
    accept();
  }

  Settings& settings_;
  SettingsHooks hooks_;
  QLineEdit* search_host_;
  QLineEdit* aria2_rpc_;
  QLineEdit* aria2_secret_;
  QLineEdit* download_folder_;
  QLineEdit* proxy_;
  QCheckBox* keep_browsing_data_;
  QSpinBox* follow_interval_;
  QLabel* problem_;
};

}  // namespace

// open() shows the dialog window-modal over `parent` and returns at once. The dialog deletes
// itself when closed.
void OpenSettingsDialog(QWidget* parent, Settings& settings, const SettingsHooks& hooks) {
  (new SettingsDialog(parent, settings, hooks))->open();
}

}  // namespace veltrano
