// Built without node_modules/uplot: the page says where the chart went, in its own words.
window.uPlotMissing = true;
