#include "shell/settings/settings_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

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
constexpr int kFieldWidth = 360;

QLineEdit* Field(const char* name, const QString& value, const QString& placeholder,
                 QWidget* parent) {
  auto* field = new QLineEdit(value, parent);
  field->setObjectName(QString::fromUtf8(name));
  field->setPlaceholderText(placeholder);
  field->setMinimumWidth(kFieldWidth);
  return field;
}

class SettingsDialog : public QDialog {
 public:
  SettingsDialog(QWidget* parent, Settings& settings) : QDialog(parent), settings_(settings) {
    setObjectName(QString::fromUtf8(kSettingsDialogName));
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    const SettingsValues& values = settings.values();
    search_host_ =
        Field(kSearchHostFieldName, values.search_host, QString::fromLatin1(kSearchHost), this);
    aria2_rpc_ = Field(kAria2RpcFieldName, values.aria2_rpc, kOwnAria2Placeholder, this);
    aria2_secret_ = Field(kAria2SecretFieldName, values.aria2_secret, {}, this);
    aria2_secret_->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    download_folder_ =
        Field(kDownloadFolderFieldName, values.download_folder,
              QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), this);
    proxy_ = Field(kProxyFieldName, values.proxy, kProxyPlaceholder, this);
    auto* browse = new QPushButton(kBrowseCaption, this);
    connect(browse, &QPushButton::clicked, this, [this] {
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
    problem_ = new QLabel(this);
    problem_->setObjectName(QString::fromUtf8(kSettingsProblemName));
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::Take);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
  }

 private:
  void Take() {
    // The dialog has no field for the close question; its answer is kept as it is.
    const SettingsValues values{search_host_->text().trimmed(), aria2_rpc_->text().trimmed(),
                                aria2_secret_->text(), download_folder_->text().trimmed(),
                                proxy_->text().trimmed(), settings_.values().ask_on_close};
    const struct {
      const char* key;
      const QString& value;
      QLineEdit* field;
    } checks[] = {{kSearchHostKey, values.search_host, search_host_},
                  {kAria2RpcKey, values.aria2_rpc, aria2_rpc_},
                  {kAria2SecretKey, values.aria2_secret, aria2_secret_},
                  {kDownloadFolderKey, values.download_folder, download_folder_},
                  {kProxyKey, values.proxy, proxy_}};
    for (const auto& check : checks) {
      const QString problem = SettingProblem(check.key, check.value);
      if (problem.isEmpty()) continue;
      problem_->setText(problem);
      problem_->show();
      check.field->setFocus();
      return;
    }
    if (!settings_.Change(values)) {
      QMessageBox::warning(this, kTitle, kNotSaved.arg(SettingsFilePath()));
    }
    accept();
  }

  Settings& settings_;
  QLineEdit* search_host_;
  QLineEdit* aria2_rpc_;
  QLineEdit* aria2_secret_;
  QLineEdit* download_folder_;
  QLineEdit* proxy_;
  QLabel* problem_;
};

}  // namespace

void OpenSettingsDialog(QWidget* parent, Settings& settings) {
  (new SettingsDialog(parent, settings))->open();
}

}  // namespace veltrano
