import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan

// The preview-and-confirm dialog of a file operation. Every value it shows or edits is a window
// property; nothing runs before a preview was made, the box ticked and "确认执行" pressed.
CardDialog {
    id: dialog

    readonly property int action: MainWindow.operation_action

    function titleFor(action) {
        switch (action) {
        case OperationAction.Rename: return qsTr("重命名")
        case OperationAction.Copy: return qsTr("复制")
        case OperationAction.Move: return qsTr("移动")
        case OperationAction.Backup: return qsTr("备份")
        case OperationAction.Recycle: return qsTr("移入 Windows 回收站")
        default: return qsTr("从备份恢复")
        }
    }

    x: (parent.width - width) / 2
    y: 32
    width: 780
    height: parent.height - 64
    // Assistive technology names the dialog by its title as shown.
    title: titleText.text
    cardName: "operationPanel"
    coverName: "operationOverlay"
    coverColor: Theme.operationOverlay
    // Closing goes through the dialog's callback, which may cancel the running task first.
    onDismissed: if (MainWindow.operation_dialog_open) MainWindow.cancel_or_close_operation()

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        PlainText {
            id: titleText
            objectName: "operationTitle"
            Layout.fillWidth: true
            text: dialog.titleFor(dialog.action)
            font.pixelSize: Theme.operationTitleFontSize
            color: Theme.cardTitle
        }
        Loader {
            objectName: "NewNameField"
            active: dialog.action === OperationAction.Rename
            visible: active
            Layout.fillWidth: true
            sourceComponent: Component { NewNameField {} }
        }
        Loader {
            objectName: "RestoreSourceRow"
            active: dialog.action !== OperationAction.Rename && dialog.action !== OperationAction.Copy && dialog.action !== OperationAction.Move && dialog.action !== OperationAction.Backup
                    && dialog.action !== OperationAction.Recycle
            visible: active
            Layout.fillWidth: true
            sourceComponent: Component { RestoreSourceRow {} }
        }
        Loader {
            objectName: "TargetRow"
            active: dialog.action !== OperationAction.Rename && dialog.action !== OperationAction.Recycle
            visible: active
            Layout.fillWidth: true
            sourceComponent: Component { TargetRow {} }
        }
        Loader {
            objectName: "ConflictSelector"
            active: dialog.action !== OperationAction.Recycle
            visible: active
            Layout.fillWidth: true
            sourceComponent: Component {
                LinkedComboBox {
                    objectName: "conflictSelector"
                    windowProperty: "operation_conflict_policy"
                    enabled: !MainWindow.busy
                    model: [qsTr("遇到重名则停止，不覆盖"), qsTr("自动加序号，保留两份")]
                }
            }
        }
        Loader {
            objectName: "VersionScopeSelector"
            active: dialog.action === OperationAction.Recycle
            visible: active
            Layout.fillWidth: true
            sourceComponent: Component {
                LinkedComboBox {
                    objectName: "versionScopeSelector"
                    windowProperty: "operation_version_scope"
                    enabled: !MainWindow.busy
                    model: [qsTr("版本：仅版本 JSON 与配套 JAR"), qsTr("版本：整个已确认的独立实例目录（含存档）")]
                }
            }
        }
        MutedText {
            objectName: "operationHint"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTr("预览将核对实际文件与完整哈希。确认后源内容变化会中止；运行中的存档和受保护路径不可操作。回收站不可用时中止。")
        }
        ScrollView {
            id: previewArea
            objectName: "previewArea"
            // Read by the dialog's title, as shown.
            Accessible.name: titleText.text
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            Layout.preferredHeight: 0
            // The layout alone sizes the area. An implicit height that followed the text would be
            // the area's height until the first layout pass, and the text's height would feed back
            // into itself through the visible height.
            implicitHeight: 0
            contentWidth: availableWidth
            contentHeight: Math.max(availableHeight, previewText.implicitHeight)
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // Shown while the text overflows, so that a cut plan says there is more.
            ScrollBar.vertical.policy: previewText.implicitHeight > availableHeight ? ScrollBar.AlwaysOn
                                                                                    : ScrollBar.AlwaysOff

            Item {
                // The lines end where the bar stands when it shows (a width that followed the bar
                // would feed back into itself through the text's height).
                width: previewArea.availableWidth - previewArea.ScrollBar.vertical.width
                height: previewArea.contentHeight

                // A short message stands centred in the area; a long plan starts at its top.
                PlainText {
                    id: previewText
                    objectName: "previewText"
                    width: parent.width
                    y: (parent.height - height) / 2
                    text: MainWindow.operation_text
                    wrapMode: Text.Wrap
                    color: Theme.operationPreviewText
                }
            }
        }
        TickBox {
            id: reviewBox
            objectName: "reviewCheckBox"
            Layout.fillWidth: true
            text: qsTr("我已核对真实路径及操作范围，确认执行")
            enabled: MainWindow.operation_preview_ready && !MainWindow.busy
            checked: MainWindow.operation_confirmed
            onToggled: {
                MainWindow.operation_confirmed = checked
                checked = Qt.binding(() => MainWindow.operation_confirmed)
            }
        }
        RowLayout {
            objectName: "operationButtons"
            Layout.fillWidth: true
            spacing: 0

            PushButton {
                objectName: "previewButton"
                Layout.fillWidth: true
                Layout.minimumWidth: 32
                Layout.minimumHeight: 32
                text: qsTr("生成 / 更新预览")
                enabled: !MainWindow.busy
                onClicked: MainWindow.request_preview()
            }
            PushButton {
                objectName: "confirmButton"
                Layout.fillWidth: true
                Layout.minimumWidth: 32
                Layout.minimumHeight: 32
                text: qsTr("确认执行")
                enabled: MainWindow.operation_preview_ready && MainWindow.operation_confirmed && !MainWindow.busy
                onClicked: MainWindow.confirm_operation()
            }
            PushButton {
                objectName: "operationCloseButton"
                Layout.fillWidth: true
                Layout.minimumWidth: 32
                Layout.minimumHeight: 32
                text: MainWindow.busy ? qsTr("取消未完成部分") : qsTr("关闭")
                onClicked: MainWindow.cancel_or_close_operation()
            }
        }
    }
}
