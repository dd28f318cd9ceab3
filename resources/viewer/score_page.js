// Renders the score at window.pxScoreUrl on A4 pages, then offers the rendered pages as one
// PDF download. The document title tells the program how it went: "rendered" once the
// download has started, "failed: <reason>" when the score could not be read or laid out.
(function () {
  "use strict";

  var A4_WIDTH_MM = 210;
  var A4_HEIGHT_MM = 297;

  function setStatus(text) {
    // textContent, never markup: the reason may quote the score or the file name.
    document.getElementById("status").textContent = text;
  }

  function fail(reason) {
    setStatus("The score could not be shown: " + reason);
    document.title = "failed: " + reason;
  }

  // fetch() refuses file addresses; a plain request may read them. A local file answers
  // with status 0, so an empty answer counts as a failure rather than an empty score.
  function readScore(url) {
    return new Promise(function (resolve, reject) {
      var request = new XMLHttpRequest();
      request.onload = function () {
        var ok = request.status === 200 || (request.status === 0 && request.responseText.length > 0);
        if (ok) resolve(request.responseText);
        else reject(new Error("cannot read " + url + " (status " + request.status + ")"));
      };
      request.onerror = function () { reject(new Error("cannot read " + url)); };
      request.open("GET", url);
      request.overrideMimeType("text/xml; charset=utf-8");
      request.send();
    });
  }

  function scoreTitle(osmd) {
    try {
      var title = osmd.Sheet && osmd.Sheet.TitleString;
      return title && title.length > 0 ? title : "Sheet music";
    } catch (e) {
      return "Sheet music";
    }
  }

  function pageSvgs(osmd) {
    var svgs = [];
    osmd.drawer.Backends.forEach(function (backend) {
      var svg = backend.getSvgElement();
      if (svg) svgs.push(svg);
    });
    return svgs;
  }

  // The PDF writer reads font sizes only in px, em or bare numbers and gives any other unit
  // (the tempo mark comes in pt) a size of zero. The drawn page already knows every size in
  // px, so each one is written back in px before the pages are handed over.
  function fontSizesInPixels(svg) {
    var plain = /^\s*[-0-9.]+(px|em)?\s*$/;
    svg.querySelectorAll("[font-size], [style*='font-size']").forEach(function (element) {
      var attribute = element.getAttribute("font-size");
      var inline = element.style && element.style.fontSize;
      if ((attribute === null || plain.test(attribute)) && (!inline || plain.test(inline))) return;
      var pixels = window.getComputedStyle(element).fontSize;
      if (attribute !== null) element.setAttribute("font-size", pixels);
      if (inline) element.style.fontSize = pixels;
    });
  }

  function buildPdf(svgs, title) {
    svgs.forEach(fontSizesInPixels);
    var doc = new window.jspdf.jsPDF({ orientation: "portrait", unit: "mm", format: "a4" });
    doc.setProperties({ title: title, creator: "Partivox" });
    var chain = Promise.resolve();
    svgs.forEach(function (svg, i) {
      chain = chain.then(function () {
        if (i > 0) doc.addPage("a4", "portrait");
        return doc.svg(svg, { x: 0, y: 0, width: A4_WIDTH_MM, height: A4_HEIGHT_MM });
      });
    });
    return chain.then(function () { return doc.output("blob"); });
  }

  function offerDownload(blob) {
    var link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = "score.pdf";
    link.style.display = "none";
    document.body.appendChild(link);
    link.click();
  }

  function run() {
    var container = document.getElementById("score");
    var osmd;
    readScore(window.pxScoreUrl)
      .then(function (xml) {
        osmd = new opensheetmusicdisplay.OpenSheetMusicDisplay(container, {
          backend: "svg",
          pageFormat: "A4_P",
          pageBackgroundColor: "#FFFFFF",
          autoResize: false,
          drawTitle: true,
          drawingParameters: "default"
        });
        return osmd.load(xml);
      })
      .then(function () {
        osmd.render();
        var svgs = pageSvgs(osmd);
        if (svgs.length === 0) throw new Error("the score has no pages");
        return buildPdf(svgs, scoreTitle(osmd));
      })
      .then(function (blob) {
        offerDownload(blob);
        document.title = "rendered";
      })
      .catch(function (error) {
        fail(error && error.message ? error.message : String(error));
      });
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", run);
  else run();
})();
