#pragma once

// The report resources (layouts, the HTML report's style sheet and pictures) live in this library,
// which a program must pull in before it reads them; repeated calls do nothing.
void InitReportResources();
