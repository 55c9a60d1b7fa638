#version 100
// Position and a colour per vertex.
attribute vec3 kvxPosition;
attribute vec4 kvxColor;

uniform mat4 kvxWorldMatrix;
uniform mat4 kvxViewMatrix;
uniform mat4 kvxProjMatrix;

varying lowp vec4 vColor;

void main()
{
    vColor = kvxColor;
    gl_Position = kvxProjMatrix * kvxViewMatrix * kvxWorldMatrix * vec4(kvxPosition, 1.0);
}
