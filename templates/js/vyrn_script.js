/*
 * Vyrn's browser script, loaded by every page after the Bootstrap bundle.
 *
 * Plain functions on the global object, called from the pages' onclick attributes: clipboard
 * copying, table export, smooth scrolling, and the confirmations of the database maintenance
 * buttons. Page-specific scripts (thumbnail dialog, cron help, status reloads) live in the pages.
 */
"use strict";

/* Copies text to the clipboard with the asynchronous clipboard interface (the "Copy ID" buttons
   of the rule tables). The outcome goes to the browser console. */
function CopyToClipboard(text) {
  var copying = navigator.clipboard && navigator.clipboard.writeText
    ? navigator.clipboard.writeText(text)
    : Promise.reject(new Error("the clipboard is not available on this page"));
  return copying.then(
    function () { console.log("Text copied to clipboard: " + text); },
    function (err) { console.error("Could not copy text: ", err); }
  );
}

/* Reads a Blob into a data: URL. */
function vyrnBlobToDataURL(blob) {
  return new Promise(function (resolve, reject) {
    var reader = new FileReader();
    reader.onload = function () { resolve(reader.result); };
    reader.onerror = function () { reject(reader.error); };
    reader.readAsDataURL(blob);
  });
}

/* Today's local date as YYYYMMDD. */
function vyrnDateStamp(date) {
  function twoDigits(n) { return (n < 10 ? "0" : "") + n; }
  return String(date.getFullYear()) + twoDigits(date.getMonth() + 1) + twoDigits(date.getDate());
}

/* Offers the table with the given ID as a download named filename_YYYYMMDD.html. Every image in
   the table is fetched and embedded as a data: URL first, so the file shows the pictures
   offline; the clicked button shows the progress and ends with "Export Complete". The file holds
   the table's markup only, without the page's style sheets. */
async function TableExportToHTML(tableId, filename) {
  var table = document.getElementById(tableId);
  if (!table) {
    console.error("Table not found: " + tableId);
    return;
  }
  var images = Array.prototype.slice.call(table.getElementsByTagName("img"));

  // The focused element is the button that was clicked; capture it before the first await.
  var button = document.activeElement;
  if (button === document.body) {
    button = null;
  }
  function showOnButton(text) {
    if (button) {
      button.textContent = text;
    }
  }

  document.body.style.cursor = "progress";
  showOnButton("0%");

  for (var i = 0; i < images.length; i++) {
    var image = images[i];
    var source = image.getAttribute("src");
    if (source) {
      try {
        var response = await fetch(image.src);
        var body = await response.blob();
        image.src = await vyrnBlobToDataURL(body);
      } catch (error) {
        console.error("Error fetching image:", error);
      }
    }
    showOnButton(Math.round((i + 1) / images.length * 100) + "%");
  }

  var file = new Blob([table.outerHTML], { type: "text/html" });
  var link = document.createElement("a");
  link.href = URL.createObjectURL(file);
  link.download = filename + "_" + vyrnDateStamp(new Date()) + ".html";
  document.body.appendChild(link);
  link.click();
  document.body.removeChild(link);
  // Let the browser start the download before the address is given up.
  setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);

  document.body.style.cursor = "auto";
  showOnButton("Export Complete");
}

/* Scrolls the element with the given ID (a leading "#" is allowed) smoothly to the top of the
   view. */
function scrollToSection(targetId) {
  var id = String(targetId).replace(/^#/, "");
  var target = document.getElementById(id);
  if (target) {
    target.scrollIntoView({ behavior: "smooth", block: "start" });
  }
}

/* Confirmations of the "Database Maintenance" buttons; each returns whether the form is sent,
   for use as onclick="return confirmBackup()". */
function confirmBackup() {
  return confirm("Create a new database backup?");
}

function confirmRestore() {
  var selector = document.getElementById("restore") || document.getElementsByName("restore")[0];
  if (!selector || !selector.value) {
    alert("Please select a backup file to restore from.");
    return false;
  }
  return confirm("Restore database from selected backup? This will replace the current database.");
}

function confirmPurgeBackups() {
  return confirm("Delete all backup files? This action cannot be undone.");
}
