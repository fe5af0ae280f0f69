// Built without node_modules/uplot: the page shows where the chart went.
window.uPlotMissing = "the chart library was not built in: run scripts/setup, then build again";
