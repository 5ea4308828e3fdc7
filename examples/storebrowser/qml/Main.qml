import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The store browser's window: a search bar with the categories and the account above a grid of
// the store's items; a click on an item opens its page.
ApplicationWindow {
    id: window
    required property var store

    width: 1100
    height: 760
    visible: true
    title: qsTr("Store browser") + (store.ready ? " - " + store.providerName : "")

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8

            TextField {
                id: searchField
                objectName: "searchField"
                Layout.preferredWidth: 260
                placeholderText: qsTr("Search the store")
                onAccepted: window.store.search(text, categoryBox.currentValue)
            }
            ComboBox {
                id: categoryBox
                objectName: "categoryBox"
                Layout.preferredWidth: 200
                textRole: "name"
                valueRole: "id"
                model: [{ "id": "", "name": qsTr("All categories") }].concat(window.store.categories)
                onActivated: window.store.search(searchField.text, currentValue)
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "accountStatus"
                text: window.store.accountStatus
                elide: Text.ElideRight
                Layout.maximumWidth: 260
            }
            TextField {
                id: userField
                objectName: "userField"
                visible: window.store.user === ""
                Layout.preferredWidth: 110
                placeholderText: qsTr("User")
            }
            TextField {
                id: passwordField
                objectName: "passwordField"
                visible: window.store.user === ""
                Layout.preferredWidth: 130
                placeholderText: qsTr("Password")
                echoMode: TextInput.Password
                onAccepted: window.store.login(userField.text, text)
            }
            Button {
                objectName: "loginButton"
                visible: window.store.user === ""
                text: qsTr("Log in")
                onClicked: window.store.login(userField.text, passwordField.text)
            }
        }
    }

    footer: Label {
        objectName: "status"
        padding: 6
        text: window.store.contents.error !== "" ? window.store.contents.error
              : window.store.contents.loading ? qsTr("Loading...")
              : qsTr("%1 of %2 items").arg(window.store.contents.count).arg(window.store.contents.totalItems)
                + "  ·  " + window.store.status
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: window.store.item.id === undefined ? 0 : 1

        GridView {
            id: grid
            objectName: "grid"
            clip: true
            model: window.store.contents
            cellWidth: 210
            cellHeight: 210
            leftMargin: 12
            topMargin: 12
            ScrollBar.vertical: ScrollBar {}

            delegate: ItemDelegate {
                id: tile
                required property var model
                width: grid.cellWidth - 12
                height: grid.cellHeight - 12
                onClicked: window.store.openItem(tile.model.id)

                contentItem: ColumnLayout {
                    spacing: 4
                    Image {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        source: window.store.previewOf(tile.model.record)
                        sourceSize.width: 200
                    }
                    Label {
                        Layout.fillWidth: true
                        text: tile.model.name
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Score %1 · %2 downloads").arg(tile.model.rating).arg(tile.model.downloads)
                        opacity: 0.7
                        font.pixelSize: 11
                    }
                }
            }
        }

        ItemPage {
            objectName: "itemPage"
            store: window.store
        }
    }
}
