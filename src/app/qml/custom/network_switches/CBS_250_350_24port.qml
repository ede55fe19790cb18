import QtQuick

// Front panel of the 24-port switches: odd ports above, even below, the four SFP ports at the end
// of the bottom row.
PortPanel {
    readonly property var topRowPorts: [1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23]
    readonly property var bottomRowPorts: [2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24]

    topCells: numberedCells(topRowPorts).concat([{ port: 0 }, { port: 0 }, { port: 0 }, { port: 0 }])
    bottomCells: numberedCells(bottomRowPorts).concat([
        { port: 25, label: "25SFP", sfp: true }, { port: 26, label: "26SFP", sfp: true },
        { port: 27, label: "27SFP", sfp: true }, { port: 28, label: "28SFP", sfp: true }])
}
