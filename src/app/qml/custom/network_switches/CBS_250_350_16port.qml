import QtQuick

// Front panel of the 16-port switches: odd ports above, even below, the two SFP ports at the end
// of the bottom row.
PortPanel {
    readonly property var topRowPorts: [1, 3, 5, 7, 9, 11, 13, 15]
    readonly property var bottomRowPorts: [2, 4, 6, 8, 10, 12, 14, 16]

    topCells: numberedCells(topRowPorts).concat([{ port: 0 }, { port: 0 }])
    bottomCells: numberedCells(bottomRowPorts).concat([
        { port: 17, label: "17SFP", sfp: true }, { port: 18, label: "18SFP", sfp: true }])
}
