import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One item: its picture, description and downloads, a vote, and the comment threads with a form
// to answer them.
ScrollView {
    id: page
    required property var store
    property var item: store.item
    property string replyTo: ""
    contentWidth: availableWidth
    clip: true

    ColumnLayout {
        width: page.availableWidth - 24
        x: 12
        spacing: 10

        RowLayout {
            Layout.topMargin: 12
            Button {
                objectName: "backButton"
                text: qsTr("Back")
                onClicked: page.store.closeItem()
            }
            Label {
                objectName: "itemName"
                text: page.item.name || ""
                font.pixelSize: 24
                font.bold: true
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
        }

        RowLayout {
            spacing: 16
            Image {
                Layout.preferredWidth: 360
                Layout.preferredHeight: 220
                fillMode: Image.PreserveAspectFit
                objectName: "itemPreview"
                source: page.item.preview || ""
                sourceSize.width: 360
            }
            ColumnLayout {
                Layout.fillWidth: true
                Label {
                    text: page.item.summary || ""
                    wrapMode: Text.Wrap
                    font.italic: true
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "description"
                    text: page.item.description || ""
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    text: qsTr("Version %1 by %2 · score %3 · %4 downloads")
                          .arg(page.item.version || "").arg(page.item.author || "")
                          .arg(page.item.rating || 0).arg(page.item.downloadCount || 0)
                    opacity: 0.7
                }
                RowLayout {
                    enabled: page.store.user !== ""
                    Label { text: qsTr("Your vote") }
                    Slider {
                        id: voteSlider
                        from: 0
                        to: 100
                        stepSize: 1
                        value: 80
                    }
                    Button {
                        objectName: "voteButton"
                        text: qsTr("Vote %1").arg(voteSlider.value)
                        onClicked: page.store.vote(voteSlider.value)
                    }
                }
            }
        }

        Label {
            text: qsTr("Downloads")
            font.bold: true
            font.pixelSize: 16
        }
        Repeater {
            model: page.item.downloads || []
            delegate: RowLayout {
                required property var modelData
                Button {
                    text: qsTr("Download")
                    onClicked: page.store.download(modelData.number)
                }
                Label { text: modelData.name + "  (" + modelData.size + " KiB)" }
            }
        }
        RowLayout {
            visible: page.store.downloadStatus !== ""
            ProgressBar {
                objectName: "downloadProgress"
                value: page.store.downloadProgress
                Layout.preferredWidth: 240
            }
            Label { text: page.store.downloadStatus }
        }

        Label {
            text: qsTr("Comments")
            font.bold: true
            font.pixelSize: 16
        }
        Repeater {
            objectName: "comments"
            model: page.store.comments
            delegate: Pane {
                required property var modelData
                Layout.fillWidth: true
                Layout.leftMargin: modelData.depth * 28
                padding: 8
                ColumnLayout {
                    width: parent.width
                    Label {
                        text: "<b>" + modelData.subject + "</b>  " + modelData.user + ", " + modelData.date
                        textFormat: Text.StyledText
                    }
                    Label {
                        text: modelData.text
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Button {
                        flat: true
                        visible: page.store.user !== ""
                        text: qsTr("Answer")
                        onClicked: {
                            page.replyTo = modelData.id
                            subjectField.text = "Re: " + modelData.subject
                        }
                    }
                }
            }
        }

        ColumnLayout {
            visible: page.store.user !== ""
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            Label {
                text: page.replyTo === "" ? qsTr("New comment") : qsTr("Answer to comment %1").arg(page.replyTo)
                font.bold: true
            }
            TextField {
                id: subjectField
                objectName: "subjectField"
                placeholderText: qsTr("Subject")
                Layout.fillWidth: true
            }
            TextArea {
                id: messageField
                objectName: "messageField"
                placeholderText: qsTr("Your comment")
                Layout.fillWidth: true
                Layout.preferredHeight: 80
            }
            Button {
                objectName: "sendButton"
                text: qsTr("Send")
                onClicked: {
                    page.store.comment(page.replyTo, subjectField.text, messageField.text)
                    page.replyTo = ""
                    subjectField.text = ""
                    messageField.text = ""
                }
            }
        }
    }
}
