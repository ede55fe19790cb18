import QtQuick

// Front panel of the 48-port switches: odd ports above, even below, the odd SFP ports ending the
// top row and the even ones the bottom row.
PortPanel {
    readonly property var topRowPorts: [1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47]
    readonly property var bottomRowPorts: [2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48]

    topCells: numberedCells(topRowPorts).concat([
        { port: 49, label: "49SFP", sfp: true }, { port: 51, label: "51SFP", sfp: true }])
    bottomCells: numberedCells(bottomRowPorts).concat([
        { port: 50, label: "50SFP", sfp: true }, { port: 52, label: "52SFP", sfp: true }])
}
